#pragma once
// The key filters of the numeric edit fields on Qt widgets: typed characters go through the
// filter's table (',' may become '.', other characters are dropped); navigation, editing and
// shortcut keys pass untouched.
//
// A line edit gets a validator in their place: its text must stay a number of the field's kind,
// or the start of one, whatever is typed or pasted. A whole number counts only when it reads
// wholly as a finite value in the field's range ("1e3" is 1000); an edit that would make it
// anything else ("1e400", "12a", "-5" in a field of sizes) is refused and the text stays as it
// was, so the value the field gave stays too.
#include "QVFormat.h"

#include <QObject>
#include <QValidator>

#include <string_view>

class QWidget;

class TKeyFilter : public QObject {
public:
    TKeyFilter(TKeyFilterProc proc, QObject* parent) : QObject(parent), Proc(proc) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TKeyFilterProc Proc;
};

// The range of a number field: whole numbers or decimals from Min to Max.
struct TNumberRange {
    bool Integer = false;
    double Min = 0, Max = 0;
};
// The range of the fields of a filter: SoloNumeriInteri 0 to 999999999, SoloNumeriPos 0 to
// MaxTypedNumber, the others -MaxTypedNumber to MaxTypedNumber.
TNumberRange NumberRangeOf(TKeyFilterProc Proc);
// Text as a field of Range takes it: whole and in range, the start of such a number ("", "-",
// ".", "1e", "1e-"), or neither. Blanks around the number are let be.
QValidator::State CheckNumberText(std::string_view Text, const TNumberRange& Range);

class TNumberValidator : public QValidator {
public:
    TNumberValidator(const TNumberRange& Range, QObject* Parent) : QValidator(Parent), Range(Range) {}
    // ',' becomes '.' in a field of decimals.
    State validate(QString& Input, int& Pos) const override;

private:
    TNumberRange Range;
};

// Installs Proc (SoloNumeriEMeno, SoloNumeriPos, ...) on the field: on a line edit as its
// validator of the filter's range, on any other widget as a key filter; it lives as long as the
// field.
void InstallKeyFilter(QWidget* Edit, TKeyFilterProc Proc);
