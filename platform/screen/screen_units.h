#pragma once
// Places on the PC screen and on the operator's terminal, each a type of its own,
// so that a row passed as a column, a screen row as a terminal row or a cell
// number as either does not compile. Columns and rows count from 1, whole screen;
// a cell index counts cells row by row from 0 at the top left.
#include <compare>
#include <ostream>

namespace platform {

struct ScreenColumn {
  constexpr explicit ScreenColumn(int v) : value(v) {}
  int value;
  constexpr auto operator<=>(const ScreenColumn&) const = default;
  constexpr ScreenColumn operator+(int n) const { return ScreenColumn(value + n); }
  constexpr ScreenColumn operator-(int n) const { return ScreenColumn(value - n); }
  constexpr int operator-(ScreenColumn other) const { return value - other.value; }
  constexpr ScreenColumn& operator++() {
    ++value;
    return *this;
  }
  constexpr ScreenColumn& operator--() {
    --value;
    return *this;
  }
};

struct ScreenRow {
  constexpr explicit ScreenRow(int v) : value(v) {}
  int value;
  constexpr auto operator<=>(const ScreenRow&) const = default;
  constexpr ScreenRow operator+(int n) const { return ScreenRow(value + n); }
  constexpr ScreenRow operator-(int n) const { return ScreenRow(value - n); }
  constexpr int operator-(ScreenRow other) const { return value - other.value; }
  constexpr ScreenRow& operator++() {
    ++value;
    return *this;
  }
  constexpr ScreenRow& operator--() {
    --value;
    return *this;
  }
};

// A row of the operator's terminal; 0 where a screen row is not shown there.
struct TerminalRow {
  constexpr explicit TerminalRow(int v) : value(v) {}
  int value;
  constexpr auto operator<=>(const TerminalRow&) const = default;
};

struct CellIndex {
  constexpr explicit CellIndex(int v) : value(v) {}
  int value;
  constexpr auto operator<=>(const CellIndex&) const = default;
  constexpr CellIndex operator+(int n) const { return CellIndex(value + n); }
  constexpr CellIndex& operator++() {
    ++value;
    return *this;
  }
};

// For test failures and messages.
inline std::ostream& operator<<(std::ostream& out, ScreenColumn c) {
  return out << "column " << c.value;
}
inline std::ostream& operator<<(std::ostream& out, ScreenRow r) {
  return out << "row " << r.value;
}
inline std::ostream& operator<<(std::ostream& out, TerminalRow r) {
  return out << "terminal row " << r.value;
}
inline std::ostream& operator<<(std::ostream& out, CellIndex i) {
  return out << "cell " << i.value;
}

}  // namespace platform
