/*
 * Writes the worksheet as PDF bytes and builds the names and values to fill it with.
 * classWorksheet reads a font file and hands it to WorksheetWriter, whose constructor adds the
 * fonts and then the pages; each widget is entered both in its page's /Annots and in one field
 * list for the whole form. The page tree and the catalog are written last, in bytes(), because
 * they need the finished lists. classListValues builds the field names again from the same
 * constants, so a renamed field has to change in both places.
 */
#include "ClassWorksheet.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "FixturePdf.h"
#include "forms/LetterBoxes.h"

namespace formstest {
namespace {

// Bit 25 of /Ff, counted from 1. It divides a text field into /MaxLen equal cells, so it needs a
// /MaxLen beside it.
constexpr int kCombFlag = 1 << 24;

// The strings are pasted into the widget's dictionary as they are: `quadding` needs its own
// leading space, and `appearance` becomes the /DA string, where parentheses would have to balance.
struct StudentKind {
  double width;
  double height;
  std::string quadding;  // "" for none
  std::string appearance;
};

// Left with the wide inset, left with a stated size and colour, centred, right aligned.
const StudentKind kKinds[] = {
    {260, 24, "", "/Helv 0 Tf 0 g"},
    {200, 30, "", "/Helv 11 Tf 0 0 0.5 rg"},
    {250, 40, " /Q 1", "/Helv 0 Tf 0 g"},
    {150, 20, " /Q 2", "/Helv 0 Tf 0.4 0 0 rg"},
};

// std::to_string gives six decimals, so the trimming of zeros stops at the point at the latest:
// 750.000000 becomes "750." and then "750", not "75".
std::string formatted(double v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string rect(double x, double y, double w, double h) {
  return "[" + formatted(x) + " " + formatted(y) + " " + formatted(x + w) + " " + formatted(y + h) + "]";
}

// A file that cannot be opened gives empty bytes, not an error; the same happens when
// firstInstalledFont finds nothing and returns an empty path.
core::Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return core::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string firstInstalledFont() {
  for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSerifCondensed-Italic.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"}) {
    if (std::filesystem::exists(path)) return path;
  }
  return {};
}

class WorksheetWriter {
 public:
  // The page tree's number is reserved first because each page names it as /Parent. The Helvetica
  // object must exist before addPage runs, which writes its number into the page's resources.
  WorksheetWriter(int pages, const core::Bytes& font, WorksheetFields fields)
      : pagesObject_(pdf_.reserve()), fields_(fields) {
    helv_ = pdf_.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    hand_ = addTrueTypeFont(pdf_, {"QWERTY+ClassHand", "QWERTY+ClassHand", {{"FontFile2", font}}});
    for (int p = 0; p < pages; ++p) addPage(p);
  }

  core::Bytes bytes() {
    std::string kids;
    for (int page : pages_) kids += ref(page) + " ";
    pdf_.set(pagesObject_, "<< /Type /Pages /Count " + std::to_string(pages_.size()) + " /Kids [" + kids + "] >>");
    const int catalog = pdf_.add("<< /Type /Catalog /Pages " + ref(pagesObject_) + " /AcroForm << /Fields [" + fieldList_ +
                                 "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv " + ref(helv_) + " /CHand " + ref(hand_) +
                                 " >> >> >> >>");
    return pdf_.bytes(catalog);
  }

 private:
  // Field and widget are one object, so the same reference goes into both lists. `entries` follows
  // the rectangle directly and must begin with a space.
  void addField(int page, const std::string& name, const std::string& rectangle, const std::string& entries,
                std::string& annots) {
    const int widget = pdf_.add("<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /T (" + name + ") /P " + ref(page) +
                                " /Rect " + rectangle + entries + " >>");
    annots += ref(widget) + " ";
    fieldList_ += ref(widget) + " ";
  }

  void addPage(int p) {
    // Reserved now and filled by setPage at the end, since the widgets made in between point back
    // to it through /P.
    const int page = pdf_.reserve();
    pages_.push_back(page);
    std::string annots;
    // The printed sheet: a heading, and a number and a rule at each student's field.
    std::string content = "BT /Helv 14 Tf 36 764 Td (Class 7B, sheet " + std::to_string(p + 1) + ": names) Tj ET\n"
                          "0.5 w 0.4 G\n";
    for (int i = 0; i < kStudentsPerPage; ++i) {
      const StudentKind& kind = kKinds[i % 4];
      const int column = i / 14;
      const int row = i % 14;
      // The upper edge, from which fields hang whatever their height; the step of 44 clears the
      // tallest, 40. For i = 17: column 1, row 3, top 750 - 132 = 618, x 316, kind 1, so the /Rect
      // is [316 588 516 618].
      const double top = 750 - row * 44.0;
      const double x = 36 + column * 280.0;
      const std::string number = std::to_string(p * kStudentsPerPage + i + 1);
      addField(page, "Student " + number, rect(x, top - kind.height, kind.width, kind.height),
               kind.quadding + " /DA (" + kind.appearance + ")", annots);
      content += "BT /Helv 7 Tf " + formatted(x - 14) + " " + formatted(top - kind.height + 2) + " Td (" + number +
                 ") Tj ET\n" + formatted(x) + " " + formatted(top - kind.height - 1) + " m " + formatted(x + kind.width) +
                 " " + formatted(top - kind.height - 1) + " l S\n";
    }
    const int contents = pdf_.addStream("", core::bytesOf(content));
    if (fields_ == WorksheetFields::studentsOnly) {
      // The reserved page object has to be filled on this way out too.
      setPage(page, contents, annots);
      return;
    }
    const int student = p * kStudentsPerPage + 1;
    for (int m = 1; m <= kLetterBoxesPerPage; ++m) {
      addField(page, "S" + std::to_string(student) + "L" + std::to_string(m), rect(36 + (m - 1) * 18.0, 100, 16, 20),
               " /DA (/Helv 0 Tf 0 g) /MK << /BC [0.6 0.6 0.6] >>", annots);
    }
    const std::string pageNumber = std::to_string(p + 1);
    addField(page, "Class code " + pageNumber, rect(320, 96, 200, 24),
             " /Ff " + std::to_string(kCombFlag) + " /MaxLen 10 /DA (/Helv 12 Tf 0 g) /MK << /BG [0.93 0.95 1] /BC [0 0 0.6] >>",
             annots);
    // Starts at x 578, just right of the widest fields of the second column, which end at 316 +
    // 260 = 576.
    addField(page, "Teacher " + pageNumber, rect(578, 200, 26, 300), " /DA (/Helv 0 Tf 0 g) /MK << /R 90 /BC [0 0 0] >>",
             annots);
    // /CHand is listed in the form's /DR but not among the page's own fonts, so it has to be
    // looked up through the form.
    addField(page, "School " + pageNumber, rect(36, 56, 300, 30), " /DA (/CHand 0 Tf 0 0.3 0 rg)", annots);
    setPage(page, contents, annots);
  }

  void setPage(int page, int contents, const std::string& annots) {
    pdf_.set(page, "<< /Type /Page /Parent " + ref(pagesObject_) + " /MediaBox [0 0 612 792] /Contents " + ref(contents) +
                       " /Resources << /Font << /Helv " + ref(helv_) + " >> >> /Annots [" + annots + "] >>");
  }

  FixturePdf pdf_;
  // Its initialiser calls pdf_.reserve(), so it must stay declared after pdf_.
  int pagesObject_;
  int helv_ = 0;
  int hand_ = 0;
  std::vector<int> pages_;
  WorksheetFields fields_;
  std::string fieldList_;
};

}  // namespace

core::Bytes classWorksheet(int pages, const std::string& embeddedFontFile, WorksheetFields fields) {
  const std::string file = embeddedFontFile.empty() ? firstInstalledFont() : embeddedFontFile;
  return WorksheetWriter(pages, readFile(file), fields).bytes();
}

const std::vector<QString>& classList() {
  static const std::vector<QString> names = {
      QStringLiteral("Zoë Ångström"),         QStringLiteral("Łukasz Wiśniewski"),   QStringLiteral("Małgorzata Żółkiewska"), QStringLiteral("Σοφία Παπαδοπούλου"),
      QStringLiteral("Jiří Dvořák"),          QStringLiteral("Anežka Čermáková"),     QStringLiteral("Seán O'Brien"),          QStringLiteral("Anna-Maria Nowak"),
      QStringLiteral("Maximilian Alexander Konstantinopoulos-Wojciechowski von Hohenberg-Lichtenstein"),
      QStringLiteral("Émile Durand"),         QStringLiteral("Ólafur Þórsson"),       QStringLiteral("Chloé Lefèvre"),         QStringLiteral("Νίκος Γεωργίου"),
      QStringLiteral("Ewa Kowalczyk"),        QStringLiteral("Håkon Strøm"),          QStringLiteral("Inès Müller"),           QStringLiteral("Jakub Šťastný"),
      QStringLiteral("Mia D'Angelo"),         QStringLiteral("Kateřina Nováková"),    QStringLiteral("Tomás Ruiz-Peña"),       QStringLiteral("Agnieszka Brzęczyszczykiewicz"),
      QStringLiteral("Δημήτρης Νικολάου"),    QStringLiteral("Oliver Smith"),         QStringLiteral("Amélie Côté"),           QStringLiteral("Paweł Jasiński"),
      QStringLiteral("Zuzana Horáčková"),     QStringLiteral("Łucja Ćwiklińska"),     QStringLiteral("Noah Brown"),
  };
  return names;
}

forms::FieldValues classListValues(int pages) {
  forms::FieldValues values;
  // The box names of all pages are gathered first, because expandLetterBoxes is given the whole
  // set with each student. The second page adds S29L1 to S29L10.
  std::set<QString> letterBoxes;
  for (int p = 0; p < pages; ++p) {
    const int student = p * kStudentsPerPage + 1;
    for (int m = 1; m <= kLetterBoxesPerPage; ++m) letterBoxes.insert(QStringLiteral("S%1L%2").arg(student).arg(m));
  }
  for (int p = 0; p < pages; ++p) {
    for (int i = 0; i < kStudentsPerPage; ++i) {
      const QString field = QStringLiteral("Student %1").arg(p * kStudentsPerPage + i + 1);
      for (const auto& [name, value] : forms::expandLetterBoxes(field, classList()[std::size_t(i)], letterBoxes))
        values[name] = value;
    }
    const QString page = QString::number(p + 1);
    // Thirteen characters for a comb of ten cells, so filling it has to cut the value to
    // "7B-2026-AB".
    values[QStringLiteral("Class code ") + page] = QStringLiteral("7B-2026-ABCXY");
    values[QStringLiteral("Teacher ") + page] = QStringLiteral("Mrs Ó'Neill-Kowalska");
    values[QStringLiteral("School ") + page] = QStringLiteral("Szkoła Podstawowa nr 3, Třebíč");
  }
  return values;
}

}  // namespace formstest
