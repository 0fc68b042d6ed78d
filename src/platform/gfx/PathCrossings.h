#pragma once
// The exact non-zero winding test of a path, answered a horizontal line at a time: the path is cut once
// into pieces that are monotonic in x and y, and a row's crossings are solved on those pieces at the row's
// y (lines directly, quadratics in closed form, cubics by a bracketed Newton search), so that every point of
// one row is answered by one sorted scan instead of a test per point.
//
// Every subpath is filled as if closed: an open one gets its closing edge back to its first point.
//
// Ties (a point on the boundary is outside):
//  - a piece counts its lower end and not its upper end, so a row through a vertex counts it once, and a row
//    through a local top of the outline does not cross it;
//  - a point whose x equals a crossing's x lies on the outline and is outside;
//  - a point on a horizontal piece (a flat edge lying on the row) is outside.

#include <cstddef>
#include <vector>

#include "platform/gfx/Path.h"

namespace gfx {

class RowCrossings {
 public:
  struct Crossing {
    double x = 0;
    int direction = 0;  // +1 where the outline goes up, -1 where it goes down
  };
  struct Span {
    double minX = 0;
    double maxX = 0;
  };

  RowCrossings() = default;
  RowCrossings(std::vector<Crossing> crossings, std::vector<Span> flats);

  // Sorted by x.
  const std::vector<Crossing>& crossings() const { return crossings_; }
  // Horizontal pieces lying on the row.
  const std::vector<Span>& flats() const { return flats_; }

  bool contains(double x) const;

  // Answers points of the row in increasing x, one scan over the crossings for the whole row.
  class Scan {
   public:
    explicit Scan(const RowCrossings& row) : row_(&row) {}
    // x must not be less than the x of the previous call. Inline: a glyph's mask asks it for every sample.
    bool contains(double x) {
      const std::vector<Crossing>& crossings = row_->crossings_;
      while (next_ < crossings.size() && crossings[next_].x < x) winding_ += crossings[next_++].direction;
      if (next_ < crossings.size() && crossings[next_].x == x) return false;
      return winding_ != 0 && (row_->flats_.empty() || !row_->onFlat(x));
    }

   private:
    const RowCrossings* row_;
    std::size_t next_ = 0;
    int winding_ = 0;
  };

 private:
  friend class PathCrossings;
  void sortCrossings();
  bool onFlat(double x) const;
  std::vector<Crossing> crossings_;
  std::vector<Span> flats_;
};

class PathCrossings {
 public:
  explicit PathCrossings(const Path& path);
  // Only the pieces that can meet rows from minY to maxY: rows there are answered as the whole path's
  // crossings answer them (the same crossings in the same order), rows elsewhere not at all. For a caller
  // that needs a few rows of a long outline.
  PathCrossings(const Path& path, double minY, double maxY);

  RowCrossings row(double y) const;
  // The same crossings into `into`, whose buffers are reused: a caller asking row after row allocates once.
  void row(double y, RowCrossings& into) const;
  bool contains(Point p) const { return row(p.y).contains(p.x); }
  // Where the outline passes within `delta` of the row y, as spans of x (each piece's stretch between
  // y - delta and y + delta, widened by delta), unsorted, into `into`. A point of the row outside every span
  // lies more than delta from the outline across and up: moving the outline by less than that cannot change
  // its answer.
  void nearRow(double y, double delta, std::vector<RowCrossings::Span>& into) const;
  // The pieces the path was cut into (flat ones included), for tests and statistics.
  std::size_t pieceCount() const { return pieces_.size(); }

 private:
  struct Piece {
    Path::Verb verb = Path::Verb::line;
    Point p[4];            // line: 2 points, quad: 3, cubic: 4
    double t0 = 0, t1 = 1;  // the monotonic stretch of the curve
    Point start, end;       // the curve at t0 and t1
    double minY = 0, maxY = 0;
    int direction = 0;  // 0: flat
  };
  void addPieces(const Path& path, double minY, double maxY);
  void addLine(Point a, Point b);
  void addCurve(Path::Verb verb, const Point* points);
  double solveX(const Piece& piece, double y) const;
  double xAt(const Piece& piece, double y) const;  // y within the piece's range, its ends included

  std::vector<Piece> pieces_;
};

}  // namespace gfx
