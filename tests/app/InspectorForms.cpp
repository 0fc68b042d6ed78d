/*
 * Builds small PDF forms in memory as a list of object bodies and hands them to pdfFromObjects.
 * Object n sits at objects[n - 1], and references are written as plain numbers, so the order of
 * the list is part of the format. formWithFields sets aside six fixed objects and one for each
 * page, then appends the fields, collecting their references by page and for the form. Pages, page
 * tree and catalog are written last, once those references are complete. The two class-list
 * functions only describe fields, and the second extends the first.
 */
#include "InspectorForms.h"

#include <map>

#include <QString>

#include "support/PdfFromObjects.h"

namespace apptest {
namespace {

// A PDF text string: a literal for plain ASCII, else UTF-16BE with its byte-order mark.
std::string textString(const std::string& utf8) {
  // One byte outside printable ASCII, a control character included, sends the whole string to the
  // hex form. An empty string counts as ASCII and gives "()".
  bool ascii = true;
  for (const unsigned char c : utf8) ascii = ascii && c >= 0x20 && c < 0x7f;
  if (ascii) {
    std::string literal = "(";
    for (const char c : utf8) {
      if (c == '(' || c == ')' || c == '\\') literal += '\\';
      literal += c;
    }
    return literal + ")";
  }
  std::string hex = "<FEFF";
  static const char digits[] = "0123456789ABCDEF";
  for (const QChar character : QString::fromStdString(utf8)) {
    const char16_t unit = character.unicode();
    // Writes the four hex digits of a UTF-16 unit, highest first: "Ł" (U+0141) becomes 0141. A
    // character beyond 16 bits arrives as two units, which is what UTF-16BE needs.
    for (const int shift : {12, 8, 4, 0}) hex += digits[(unit >> shift) & 0xF];
  }
  return hex + ">";
}

std::string rect(double x, double y, double width, double height) {
  // A PDF rectangle is two corners, not a corner and a size: x 72 with width 220 ends at 292.
  return "[" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + width) + " " +
         std::to_string(y + height) + "]";
}

std::string ref(int number) { return std::to_string(number) + " 0 R"; }

}  // namespace

FieldSpec field(std::string name, FieldSpec::Kind kind, int page) {
  FieldSpec made;
  made.name = std::move(name);
  made.kind = kind;
  made.page = page;
  return made;
}

core::Bytes formWithFields(const std::vector<FieldSpec>& fields, int pages, const std::string& title) {
  // Objects: 1 catalog, 2 page tree, 3 font, 4 and 5 the check box's on and off looks, 6 /Info, then the
  // pages, then the fields.
  std::vector<std::string> objects(6 + std::size_t(pages));
  objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  // /Length is the byte count of the drawing line, 23 here, and must change with it.
  objects[3] = "<< /Type /XObject /Subtype /Form /BBox [0 0 18 18] /Length 23 >>\nstream\n0 0 1 rg 3 3 12 12 re f\nendstream";
  objects[4] = "<< /Type /XObject /Subtype /Form /BBox [0 0 18 18] /Length 0 >>\nstream\n\nendstream";
  objects[5] = title.empty() ? "<< >>" : "<< /Title " + textString(title) + " >>";
  const int firstPage = 7;
  std::map<int, std::string> annots;
  std::map<int, int> rowsOnPage;
  std::string acroFields;
  // The size after the push is the new object's number: with four pages ten objects exist already,
  // so the first field becomes 11.
  auto add = [&](std::string body) {
    objects.push_back(std::move(body));
    return int(objects.size());
  };
  for (const FieldSpec& field : fields) {
    // Page indices start at 0, so page 1 is object 8. An index must stay below `pages`; beyond
    // that the number would belong to a field, and no page would list the widget.
    const int page = firstPage + field.page;
    // Each page counts its own rows downwards from 740 in steps of 32, so row 22 lies at 68.
    const double y = 740 - 32.0 * rowsOnPage[field.page]++;
    const std::string common = "/T " + textString(field.name) + " /F 4 " + (field.readOnly ? "/Ff 1 " : "");
    const std::string widget = "/Type /Annot /Subtype /Widget /P " + ref(page) + " ";
    switch (field.kind) {
      case FieldSpec::Kind::text: {
        const int number = add("<< " + widget + "/FT /Tx " + common + "/Rect " + rect(72, y, 220, 20) +
                               " /DA (/Helv 11 Tf 0 g)" + (field.value.empty() ? "" : " /V " + textString(field.value)) +
                               " >>");
        annots[page] += ref(number) + " ";
        acroFields += ref(number) + " ";
        break;
      }
      case FieldSpec::Kind::checkbox: {
        const int number = add("<< " + widget + "/FT /Btn " + common + "/Rect " + rect(72, y, 18, 18) +
                               " /V /Off /AS /Off /AP << /N << /Yes 4 0 R /Off 5 0 R >> >> >>");
        annots[page] += ref(number) + " ";
        acroFields += ref(number) + " ";
        break;
      }
      case FieldSpec::Kind::radio: {
        // Reserves the group's number with an empty body, because the buttons name their parent
        // before the group can list them as /Kids.
        const int group = add("");
        std::string kids;
        for (int button = 0; button < 2; ++button) {
          const std::string on = button == 0 ? "S" : "L";
          const int kid = add("<< " + widget + "/Parent " + ref(group) + " /F 4 /Rect " + rect(72 + 40 * button, y, 18, 18) +
                              " /AS /Off /AP << /N << /" + on + " 4 0 R /Off 5 0 R >> >> >>");
          kids += ref(kid) + " ";
          // The buttons go on the page, while only the group goes into the form's field list; they
          // take their name and type from it.
          annots[page] += ref(kid) + " ";
        }
        objects[std::size_t(group - 1)] = "<< /FT /Btn /Ff 49152 " + common + "/V /Off /Kids [" + kids + "] >>";
        acroFields += ref(group) + " ";
        break;
      }
      case FieldSpec::Kind::choice: {
        std::string options;
        for (const std::string& option : field.options) options += textString(option) + " ";
        const int number = add("<< " + widget + "/FT /Ch /Ff 131072 " + common + "/Rect " + rect(72, y, 120, 20) +
                               " /DA (/Helv 11 Tf 0 g) /Opt [" + options + "]" +
                               (field.value.empty() ? "" : " /V " + textString(field.value)) + " >>");
        annots[page] += ref(number) + " ";
        acroFields += ref(number) + " ";
        break;
      }
      case FieldSpec::Kind::signature: {
        const int number = add("<< " + widget + "/FT /Sig " + common + "/Rect " + rect(72, y, 200, 30) + " >>");
        annots[page] += ref(number) + " ";
        acroFields += ref(number) + " ";
        break;
      }
    }
  }
  std::string kids;
  for (int index = 0; index < pages; ++index) {
    const int page = firstPage + index;
    kids += ref(page) + " ";
    // Written after the loop over the fields because /Annots needs the full list. A page without
    // fields, such as the cover, gets an empty array.
    objects[std::size_t(page - 1)] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots[page] + "] >>";
  }
  objects[1] = "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + kids + "] >>";
  objects[0] = "<< /Type /Catalog /Pages 2 0 R" +
               (fields.empty() ? std::string()
                               : " /AcroForm << /Fields [" + acroFields +
                                     "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 3 0 R >> >> >>") +
               " >>";
  return core::bytesOf(testsupport::pdfFromObjects(objects, "/Info 6 0 R"));
}

std::vector<FieldSpec> classListFields() {
  std::vector<FieldSpec> fields;
  for (int student = 1; student <= 30; ++student) {
    // Page indices 1 and 2, which leaves the cover at 0 without fields. Fifteen names and six
    // boxes make 21 rows on the first of them, within the 22 that fit.
    fields.push_back(field("Student " + std::to_string(student), FieldSpec::Kind::text, student <= 15 ? 1 : 2));
    if (student == 3)
      for (int box = 1; box <= 6; ++box) fields.push_back(field("S3L" + std::to_string(box), FieldSpec::Kind::text, 1));
  }
  return fields;
}

std::vector<FieldSpec> classListWithOtherFields() {
  std::vector<FieldSpec> fields = classListFields();
  using Kind = FieldSpec::Kind;
  // Index 3 is the fourth page, so this list needs kClassListWithOthersPages, not kClassListPages.
  fields.push_back(field("Teacher", Kind::text, 3));
  fields.push_back(field("Agree", Kind::checkbox, 3));
  fields.push_back(field("Size", Kind::radio, 3));
  FieldSpec grade = field("Grade", Kind::choice, 3);
  grade.value = "B";
  grade.options = {"A", "B", "C"};
  fields.push_back(grade);
  fields.push_back(field("Signature", Kind::signature, 3));
  FieldSpec school = field("School", Kind::text, 3);
  school.value = "Northfield";
  school.readOnly = true;
  fields.push_back(school);
  return fields;
}

}  // namespace apptest
