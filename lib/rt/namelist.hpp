// Namelist input: "&group key = value, ... /" read into the variables listed
// in a key table, with gfortran 12 as the reference.
//
//   rt::Namelist nl("kvx");
//   nl.add("natom", natom);
//   nl.add("mass_atom", mass_atom);          // rt::Array<double, 1>
//   nl.add("modify_mode", modify_mode, 5);   // text of declared length 5
//   nl.add("ffreq", ffreq, 200);             // rt::Array<std::string, 1>
//   nl.read(unit);
//
// Input: lines before "&group" (or "$group") are skipped, other groups
// included; group and key names are read in any case; "!" starts a comment;
// the group ends with "/", "&end" or "$end", and the rest of that line is
// skipped, so the next read of the unit starts on the following line. Values
// follow list-directed rules (repeat counts "3*2.0", null values that leave
// elements as they were, values across lines); a whole array is filled in
// storage order and a shorter list leaves the rest unchanged; "key(3)=",
// "key(1:5,2)=" and "key(1:4:2)=" select elements, and "key(2:3)" of a text
// key, or "key(1,2)(2:3)" of a text array, a substring. Text values are quoted
// with ' or " (gfortran also takes an unquoted value that starts with a digit)
// and are cut or padded to the declared length. The last assignment of a key
// wins.
//
// An unknown key, an index outside the bounds, a value of the wrong type, too
// many values, or a missing "&group" (end of file first) end the read: read()
// makes it a run-time error (exit 2) whose message names the group, the key
// and the unit or file; read_status() returns iostat_end or iostat_error
// instead and keeps the message. Arrays are looked up when the read happens,
// so an rt::Array may be allocated after it was added.
//
// An integer key whose values form a table states them with takes():
//
//   nl.add("sort_mode", sort_mode).takes({0, 1, 2, 3}, "0: ...; 1 to 3: ...");
//
// The read itself takes any integer; value_outside_table() afterwards names
// the first such key whose value is not in its table, with the values it
// takes and what they mean, so that the program can refuse the input as
// unusable data before its work.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "rt/array.hpp"
#include "rt/list_input.hpp"

namespace rt {

class Namelist {
public:
  explicit Namelist(std::string group);

  Namelist& add(std::string name, int& v) { return add_scalar(std::move(name), InputItem::Type::int32, &v); }
  Namelist& add(std::string name, long& v) { return add_scalar(std::move(name), InputItem::Type::int64, &v); }
  Namelist& add(std::string name, double& v) { return add_scalar(std::move(name), InputItem::Type::real64, &v); }
  Namelist& add(std::string name, bool& v) { return add_scalar(std::move(name), InputItem::Type::logical, &v); }
  Namelist& add(std::string name, std::string& v, std::size_t len) {
    return add_scalar(std::move(name), InputItem::Type::text, &v, len);
  }

  template <class T, int R>
    requires(!std::is_same_v<T, std::string>)
  Namelist& add(std::string name, Array<T, R>& a) {
    return add_array(std::move(name), type_of<T>(), R, 0, [&a] { return a.allocated() ? shape_of(a.view()) : Shape{}; });
  }
  template <int R>
  Namelist& add(std::string name, Array<std::string, R>& a, std::size_t len) {
    return add_array(std::move(name), InputItem::Type::text, R, len,
                     [&a] { return a.allocated() ? shape_of(a.view()) : Shape{}; });
  }
  // A view is taken as it is now; its storage must outlive the key table.
  template <class T, int R>
    requires(!std::is_same_v<T, std::string>)
  Namelist& add(std::string name, const View<T, R>& v) {
    return add_array(std::move(name), type_of<T>(), R, 0, [v] { return shape_of(v); });
  }
  template <int R>
  Namelist& add(std::string name, const View<std::string, R>& v, std::size_t len) {
    return add_array(std::move(name), InputItem::Type::text, R, len, [v] { return shape_of(v); });
  }

  // The values the key added last takes (an int or long scalar) and what
  // they mean, for value_outside_table().
  Namelist& takes(std::vector<long> values, std::string meaning);
  // "" when every key with a table holds one of its values; otherwise a
  // message naming the first key that does not, its value and the values it
  // takes: "sort_mode = 4 is none of the values it takes: 0, 1, 2 or 3
  // (meaning)".
  std::string value_outside_table() const;

  const std::string& group() const { return group_; }

  // Reads the group from a unit (5 is standard input), continuing where the
  // previous read of the unit stopped. Any failure is a run-time error.
  void read(int unit);
  // The same, returning iostat_ok, iostat_end or iostat_error.
  int read_status(int unit);
  // Reads the group from text whose lines are separated by '\n'.
  void read_text(std::string_view text);
  int read_text_status(std::string_view text);
  // The message of the last failed read_status().
  const std::string& message() const { return message_; }

  // Where the elements of a key live when the read happens.
  struct Shape {
    void* first = nullptr;
    std::vector<Bounds> bounds;         // empty for a scalar
    std::vector<std::ptrdiff_t> strides;  // in elements
  };
  struct Key {
    std::string name;  // small letters
    InputItem::Type type;
    int rank;
    std::size_t len;   // declared length of text
    std::function<Shape()> shape;
    std::vector<long> values;  // empty: any value of the type
    std::string meaning;       // of the values, for the message
  };
  // The keys in the order they were added.
  const std::vector<Key>& keys() const { return keys_; }

private:
  template <class T>
  static constexpr InputItem::Type type_of() {
    if constexpr (std::is_same_v<T, int>) return InputItem::Type::int32;
    else if constexpr (std::is_same_v<T, long>) return InputItem::Type::int64;
    else if constexpr (std::is_same_v<T, double>) return InputItem::Type::real64;
    else if constexpr (std::is_same_v<T, bool>) return InputItem::Type::logical;
    else static_assert(sizeof(T) == 0, "namelist keys are int, long, double, bool or text");
  }
  template <class T, int R>
  static Shape shape_of(const View<T, R>& v) {
    Shape s;
    s.first = const_cast<std::remove_const_t<T>*>(v.data());
    for (int d = 1; d <= R; ++d) {
      s.bounds.push_back(Bounds{v.lbound(d), v.ubound(d)});
      s.strides.push_back(v.stride(d));
    }
    return s;
  }

  Namelist& add_scalar(std::string name, InputItem::Type type, void* target, std::size_t len = 0);
  Namelist& add_array(std::string name, InputItem::Type type, int rank, std::size_t len,
                      std::function<Shape()> shape);
  int run(detail::RecordSource& source, bool stop_on_error);

  std::string group_;
  std::vector<Key> keys_;
  std::string message_;
};

}  // namespace rt
