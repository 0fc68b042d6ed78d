#pragma once
// A zoom request of the window: fit the page, actual size, or a scale (1.0 = 100 %).

#include <QString>

#include <variant>

namespace app {

struct PageZoom {
  struct Fit {
    friend bool operator==(Fit, Fit) = default;
  };
  struct Actual {
    friend bool operator==(Actual, Actual) = default;
  };
  struct Custom {
    double scale = 1;
    friend bool operator==(Custom, Custom) = default;
  };
  std::variant<Fit, Actual, Custom> value;

  static PageZoom fit() { return {Fit{}}; }
  static PageZoom actual() { return {Actual{}}; }
  static PageZoom custom(double scale) { return {Custom{scale}}; }
  bool isFit() const { return std::holds_alternative<Fit>(value); }

  // "Fit", "100%", or the scale in whole percent (halves away from zero) and "%".
  QString label() const;
  // The window's steps: a factor of 1.25 each way, kept between 20 % and 800 %.
  PageZoom zoomedIn() const;
  PageZoom zoomedOut() const;

  friend bool operator==(const PageZoom&, const PageZoom&) = default;
};

}  // namespace app
