#pragma once
// One template for the project's strong integer types: a row is not a column, an
// attribute is not a character, and none of them is a plain int. The number comes
// out only through `.value`, at the edges (file formats, escape codes, indices).
//
// A tag says which arithmetic its unit has:
//   kPlace   a position: place + count is a place, place - place is a count
//   kAmount  a quantity: amounts add and subtract, and scale by a plain number
//   kLabel   a name for a value: comparison only
#include <compare>
#include <concepts>

namespace platform {

enum class UnitKind { kPlace, kAmount, kLabel };

// A unit's tag names it and says its kind by deriving from one of these:
// `struct ScreenRowTag : PlaceTag {};`.
struct PlaceTag {
  static constexpr UnitKind kKind = UnitKind::kPlace;
};
struct AmountTag {
  static constexpr UnitKind kKind = UnitKind::kAmount;
};
struct LabelTag {
  static constexpr UnitKind kKind = UnitKind::kLabel;
};

template <typename Tag, typename Rep>
struct Unit {
  using Count = Rep;
  static constexpr UnitKind kKind = Tag::kKind;

  constexpr explicit Unit(Rep v) : value(v) {}
  Rep value;

  constexpr auto operator<=>(const Unit&) const = default;

  // Positions: moved by a count, their distance is a count.
  constexpr Unit operator+(Rep n) const requires(kKind == UnitKind::kPlace) {
    return Unit(static_cast<Rep>(value + n));
  }
  constexpr Unit operator-(Rep n) const requires(kKind == UnitKind::kPlace) {
    return Unit(static_cast<Rep>(value - n));
  }
  constexpr Rep operator-(Unit other) const requires(kKind == UnitKind::kPlace) {
    return static_cast<Rep>(value - other.value);
  }
  constexpr Unit& operator+=(Rep n) requires(kKind == UnitKind::kPlace) {
    value = static_cast<Rep>(value + n);
    return *this;
  }
  constexpr Unit& operator-=(Rep n) requires(kKind == UnitKind::kPlace) {
    value = static_cast<Rep>(value - n);
    return *this;
  }
  constexpr Unit& operator++() requires(kKind == UnitKind::kPlace) {
    ++value;
    return *this;
  }
  constexpr Unit& operator--() requires(kKind == UnitKind::kPlace) {
    --value;
    return *this;
  }

  // Amounts: add to and take from each other, scale by a number.
  constexpr Unit operator+(Unit other) const requires(kKind == UnitKind::kAmount) {
    return Unit(static_cast<Rep>(value + other.value));
  }
  constexpr Unit operator-(Unit other) const requires(kKind == UnitKind::kAmount) {
    return Unit(static_cast<Rep>(value - other.value));
  }
  constexpr Unit& operator+=(Unit other) requires(kKind == UnitKind::kAmount) {
    value = static_cast<Rep>(value + other.value);
    return *this;
  }
  constexpr Unit& operator-=(Unit other) requires(kKind == UnitKind::kAmount) {
    value = static_cast<Rep>(value - other.value);
    return *this;
  }
  constexpr Unit operator*(Rep n) const requires(kKind == UnitKind::kAmount) {
    return Unit(static_cast<Rep>(value * n));
  }
};

}  // namespace platform
