#pragma once
// The tables of which control shows which field, for the parameters of each operation type and
// for each tool kind, and the copies between a table's fields and its controls.
#include "ControlsByName.h"
#include "OperationEditor.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDatiUtBase;
class TMachiningPages;
class TOpManagerField;

// How a field shows: a number through FormatCoord (Number) or FormatCoord2 (Number2), a whole
// number in an edit (Integer), a spin edit, a combo's item, a check box or checkable button, a
// pair of radio buttons (the first checked for a set switch), a text.
enum class TBindKind { Number, Number2, Integer, Spin, Combo, Check, Radio, Text };

struct TBindingValue {
    double Number = 0;
    std::string Text;
};

template <class T> struct TBinding {
    std::string Control;
    TBindKind Kind;
    std::function<double(T&)> Get;
    std::function<void(T&, double)> Set;
    std::function<std::string(T&)> GetText = nullptr;
    std::function<void(T&, const std::string&)> SetText = nullptr;
    // The second radio button of a pair.
    std::string Other = {};
    // The page's handler that runs once the control shows the field.
    void (TMachiningPages::*After)() = nullptr;

    TBindingValue Value(T& Target) const
    {
        return Kind == TBindKind::Text ? TBindingValue{0, GetText(Target)} : TBindingValue{Get(Target), {}};
    }
    void Assign(T& Target, const TBindingValue& V) const
    {
        if (Kind == TBindKind::Text)
            SetText(Target, V.Text);
        else
            Set(Target, V.Number);
    }
};

const std::vector<TBinding<TOpManagerField>>& OpBindings(uint8_t OpType);
// The table of the tool's kind (mill, lathe, laser).
const std::vector<TBinding<TDatiUtBase>>& ToolBindings(const TDatiUtBase& Tool);

void WriteControl(const std::vector<QWidget*>& Roots, const TBindingValue& Value, TBindKind Kind,
                  const std::string& Name, const std::string& Other);
// False when the text is no number of the kind (a whole number for Integer); Value then keeps
// what it held.
bool ReadControl(const std::vector<QWidget*>& Roots, TBindKind Kind, const std::string& Name,
                 TBindingValue& Value);

// Every field into its control, each field's handler after it.
template <class T>
void BindingsToControls(const std::vector<TBinding<T>>& Table, T& Target, const std::vector<QWidget*>& Roots,
                        TMachiningPages& Pages)
{
    for (const TBinding<T>& b : Table) {
        WriteControl(Roots, b.Value(Target), b.Kind, b.Control, b.Other);
        if (b.After)
            (Pages.*b.After)();
    }
}

// Every control read first; only when all are numbers do the fields take them.
template <class T>
bool BindingsFromControls(const std::vector<TBinding<T>>& Table, T& Target,
                          const std::vector<QWidget*>& Roots)
{
    std::vector<TBindingValue> values(Table.size());
    for (size_t i = 0; i < Table.size(); ++i)
        if (!ReadControl(Roots, Table[i].Kind, Table[i].Control, values[i]))
            return false;
    for (size_t i = 0; i < Table.size(); ++i)
        Table[i].Assign(Target, values[i]);
    return true;
}

// What the operation editor says of the fields, into the controls of those names under Roots: a
// spin edit or a combo takes a number, a combo, an edit, a button or a label a text.
void ShowFieldStates(const std::vector<QWidget*>& Roots, const TFieldStates& States);
