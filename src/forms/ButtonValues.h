#pragma once
// What a button field's value is, for every road that reads or writes one (the form index, the form state,
// stored payloads, the widgets and the form writer).
//
// A check box is on or off: "1" (or "on" in any letter case) and "0".
// A radio group's value is the on-state name of its chosen button, carried as a PDF name is written: "/"
// followed by the name's text ("/Green"; "/" for the empty name some office suites use), and "" while no
// button is on. The slash keeps a state named "1" or "0" apart from the plain "1" and "0", which a radio
// group also takes: "1" keeps the button already chosen (the first writable one when none is) and "0",
// "/Off", "" or anything else that names no state turns every button off.
//
// Name bytes become text as UTF-8 where they are valid UTF-8, else one character per byte, so that the
// same name always gives the same value whichever road read it.

#include <QString>

#include <string_view>

namespace forms {

// "1" or "on" in any letter case.
bool turnsButtonOn(const QString& value);

// The value that chooses the radio button whose on state has these name bytes (without the "/").
QString radioValue(std::string_view onStateName);

// What a value asks of a radio group.
enum class RadioIntent {
  chooseState,  // a state name other than /Off: exactly the buttons with that on state go on
  keepChosen,   // "1": the chosen button stays; the first writable one goes on when none is
  allOff,       // everything else: no button stays on
};
RadioIntent radioIntent(const QString& value);

// The state's name as a person reads it: the value without its "/".
QString radioStateLabel(const QString& value);

}  // namespace forms
