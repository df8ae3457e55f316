/*
 * Keeps numeric fields to numbers. A line edit gets a TNumberValidator with the range
 * NumberRangeOf gives for its filter proc. Any other widget gets a TKeyFilter that sends each
 * printable ASCII key through the proc. CheckNumberText does the checking: it trims blanks, then
 * either reads a whole number of up to ten digits or walks a decimal grammar, and calls a prefix
 * still being typed Intermediate.
 */
#include "QVKeyFilters.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

bool TKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys held with Ctrl, Alt or Meta are shortcuts and go on to the field untouched.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        // Control characters (backspace, Enter, Tab, Esc, Delete) belong to the field and the dialog.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    // Returning true swallows the key: text of more than one character, or a character past '~',
    // never reaches the field.
    if (text.size() != 1 || text[0].unicode() > 0x7e)
        return true;
    const char typed = static_cast<char>(text[0].unicode());
    char k = typed;
    Proc(k);
    // Proc writes 0 to drop the key.
    if (k == 0)
        return true;
    if (k == typed)
        return false;
    // The filter changed the character (',' into '.'): the field gets the new one instead.
    const auto qtKey = k == '.' ? Qt::Key_Period : static_cast<Qt::Key>(k);
    QKeyEvent replacement(QEvent::KeyPress, qtKey, key->modifiers(), QString(QChar(k)));
    // The replacement goes through this filter again. It reaches the field only if Proc leaves the
    // new character as it is.
    QCoreApplication::sendEvent(watched, &replacement);
    return true;
}

TNumberRange NumberRangeOf(TKeyFilterProc Proc)
{
    if (Proc == SoloNumeriInteri)
        return {true, 0, 999999999};
    if (Proc == SoloNumeriPos)
        return {false, 0, MaxTypedNumber};
    return {false, -MaxTypedNumber, MaxTypedNumber};
}

QValidator::State CheckNumberText(std::string_view Text, const TNumberRange& Range)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (!Text.empty() && blank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && blank(Text.back()))
        Text.remove_suffix(1);
    if (Text.empty())
        return QValidator::Intermediate;
    if (Range.Integer) {
        int64_t v = 0;
        // No sign is accepted, so whole-number fields never take a negative value. At most ten
        // digits keep from_chars inside int64: "1234567890" is read and then range-checked, while
        // "12345678901" is Invalid at once.
        if (Text.size() > 10 || !std::all_of(Text.begin(), Text.end(), digit))
            return QValidator::Invalid;
        std::from_chars(Text.data(), Text.data() + Text.size(), v);
        return v >= Range.Min && v <= Range.Max ? QValidator::Acceptable : QValidator::Invalid;
    }
    // Sign, digits with at most one point, then an exponent with its own sign and digits: each
    // part may still be missing while the number is typed.
    size_t i = 0;
    // '-' is taken only when the range goes below zero. In a field from 0, "-5" stops the scan at
    // the '-', so i never reaches the end and the text is Invalid.
    if (Text[i] == '+' || (Text[i] == '-' && Range.Min < 0))
        ++i;
    int digits = 0, points = 0;
    for (; i < Text.size() && (digit(Text[i]) || Text[i] == '.'); ++i)
        (Text[i] == '.' ? points : digits) += 1;
    if (points > 1)
        return QValidator::Invalid;
    bool exponentDigits = true;
    if (i < Text.size() && (Text[i] == 'e' || Text[i] == 'E')) {
        // An exponent needs a digit before it: "e5" and ".e5" are Invalid.
        if (digits == 0)
            return QValidator::Invalid;
        ++i;
        if (i < Text.size() && (Text[i] == '+' || Text[i] == '-'))
            ++i;
        // Text that ends right after 'e' or its sign, such as "1e-", has no exponent digits yet
        // and is reported Intermediate below.
        exponentDigits = i < Text.size();
        for (; i < Text.size() && digit(Text[i]); ++i) {
        }
    }
    if (i != Text.size())
        return QValidator::Invalid;
    // "-", "." and "1e" are unfinished numbers, so the field keeps them.
    if (digits == 0 || !exponentDigits)
        return QValidator::Intermediate;
    // A finished number counts only if ParseUserNumber gives a value inside Min..Max. Otherwise it
    // is Invalid, so the edit is refused rather than held as Intermediate.
    const std::optional<double> v = ParseUserNumber(Text);
    return v && *v >= Range.Min && *v <= Range.Max ? QValidator::Acceptable : QValidator::Invalid;
}

QValidator::State TNumberValidator::validate(QString& Input, int&) const
{
    // Input is changed in place, so the field shows the '.' that replaced the ','.
    if (!Range.Integer)
        Input.replace(QChar(','), QChar('.'));
    return CheckNumberText(Input.toStdString(), Range);
}

void InstallKeyFilter(QWidget* Edit, TKeyFilterProc Proc)
{
    // The validator is parented to the line edit and the event filter to the widget, so each is
    // deleted with its field.
    if (auto* line = qobject_cast<QLineEdit*>(Edit))
        line->setValidator(new TNumberValidator(NumberRangeOf(Proc), line));
    else
        Edit->installEventFilter(new TKeyFilter(Proc, Edit));
}
