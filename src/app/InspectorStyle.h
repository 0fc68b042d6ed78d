#pragma once
// The inspector's text styles: bold headings, smaller callout and caption texts, and a secondary (greyed)
// colour for texts that explain rather than show values.

#include <QFont>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace app::inspector {

QFont headlineFont();
QFont subheadlineFont();  // a field's name: a little smaller, medium weight
QFont calloutFont();
QFont captionFont();

// A section's heading.
QLabel* headingLabel(const QString& text, QWidget* parent = nullptr);
// A wrapping text in the caption font and secondary colour.
QLabel* captionLabel(const QString& text, QWidget* parent = nullptr);
// Draws the widget's text in the secondary colour.
void makeSecondary(QWidget* widget);
// A borderless button shown as a link: the link colour, underlined, the pointing hand over it.
void makeLink(QPushButton* button);

}  // namespace app::inspector
