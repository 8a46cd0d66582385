#include "platform/process/unit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace platform {
namespace {

struct OnePlaceTag : PlaceTag {};
struct OtherPlaceTag : PlaceTag {};
struct OneAmountTag : AmountTag {};
struct OneLabelTag : LabelTag {};
using Place = Unit<OnePlaceTag, int>;
using OtherPlace = Unit<OtherPlaceTag, int>;
using Amount = Unit<OneAmountTag, long>;
using Label = Unit<OneLabelTag, uint8_t>;
using BytePlace = Unit<OnePlaceTag, uint8_t>;

// Made only on purpose, never slipped back into a number or another unit.
static_assert(std::is_constructible_v<Place, int>);
static_assert(!std::is_convertible_v<int, Place>);
static_assert(!std::is_convertible_v<Place, int>);
static_assert(!std::is_convertible_v<Place, OtherPlace>);
static_assert(!std::is_constructible_v<OtherPlace, Place>);
static_assert(!std::is_convertible_v<Label, uint8_t>);
static_assert(!std::is_default_constructible_v<Place>);
static_assert(sizeof(Label) == 1);

template <typename A, typename B>
concept Addable = requires(A a, B b) {
  a + b;
};
template <typename A, typename B>
concept Subtractable = requires(A a, B b) {
  a - b;
};
template <typename A, typename B>
concept Scalable = requires(A a, B b) {
  a* b;
};
template <typename A, typename B>
concept Comparable = requires(A a, B b) {
  a < b;
};
template <typename A>
concept Steppable = requires(A a) {
  ++a;
};

// A place moves by a count; two places give a count; places do not add up.
static_assert(Addable<Place, int>);
static_assert(std::is_same_v<decltype(Place(1) + 1), Place>);
static_assert(std::is_same_v<decltype(Place(3) - Place(1)), int>);
static_assert(!Addable<Place, Place>);
static_assert(!Scalable<Place, int>);
static_assert(!Comparable<Place, OtherPlace>);
static_assert(!Comparable<Place, int>);
static_assert(!Subtractable<Place, OtherPlace>);
static_assert(Steppable<Place>);

// Amounts add to each other and scale, but a bare number is not an amount.
static_assert(std::is_same_v<decltype(Amount(1) + Amount(2)), Amount>);
static_assert(std::is_same_v<decltype(Amount(1) * 3L), Amount>);
static_assert(!Addable<Amount, long>);
static_assert(!Subtractable<Amount, long>);
static_assert(!Steppable<Amount>);

// A label only compares.
static_assert(Comparable<Label, Label>);
static_assert(!Addable<Label, uint8_t>);
static_assert(!Addable<Label, Label>);
static_assert(!Subtractable<Label, Label>);
static_assert(!Steppable<Label>);

TEST(UnitTest, PlaceArithmetic) {
  struct Case {
    int start, step, moved;
  };
  for (const Case& c : {Case{1, 0, 1}, Case{5, 3, 8}, Case{5, -7, -2}, Case{80, 1, 81}}) {
    SCOPED_TRACE(c.start);
    Place p(c.start);
    EXPECT_EQ(p + c.step, Place(c.moved));
    EXPECT_EQ((p + c.step) - c.step, p);
    EXPECT_EQ(Place(c.moved) - p, c.step);
    Place q = p;
    q += c.step;
    EXPECT_EQ(q, Place(c.moved));
    q -= c.step;
    EXPECT_EQ(q, p);
  }
  Place p(2);
  EXPECT_EQ((++p).value, 3);
  EXPECT_EQ((--p).value, 2);
  EXPECT_LT(Place(1), Place(2));
  EXPECT_NE(Place(1), Place(2));
}

TEST(UnitTest, AmountArithmetic) {
  EXPECT_EQ(Amount(250) + Amount(750), Amount(1000));
  EXPECT_EQ(Amount(250) - Amount(750), Amount(-500));
  EXPECT_EQ(Amount(250) * 4L, Amount(1000));
  Amount a(10);
  a += Amount(5);
  EXPECT_EQ(a, Amount(15));
  a -= Amount(20);
  EXPECT_EQ(a, Amount(-5));
}

TEST(UnitTest, NarrowRepKeepsItsWidth) {
  // A byte-wide place wraps as the byte does, never widened into an int behind the caller.
  EXPECT_EQ((BytePlace(255) + uint8_t{1}).value, 0);
  EXPECT_EQ(Label(0x1F), Label(0x1F));
  EXPECT_LT(Label(0x07), Label(0x1F));
}

}  // namespace
}  // namespace platform
