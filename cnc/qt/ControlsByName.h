#pragma once
// The one typed lookup of a control by its name: the machining pages' code, the parameter and tool
// bindings and their tests reach every control through it. A name that is missing, or names a
// control of another type, is a programming error that stops at once with the name in the text.
#include "CADExceptions.h"

#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

template <class W> W* FindControl(const std::vector<QWidget*>& Roots, std::string_view Name)
{
    const QString name = QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size()));
    for (QWidget* root : Roots) {
        if (root->objectName() == name)
            if (auto* w = qobject_cast<W*>(root))
                return w;
        if (auto* w = root->findChild<W*>(name))
            return w;
    }
    return nullptr;
}

template <class W> W& Control(const std::vector<QWidget*>& Roots, std::string_view Name)
{
    if (W* w = FindControl<W>(Roots, Name))
        return *w;
    throw ECADCoreException("No control \"" + std::string(Name) + "\" of type " +
                            W::staticMetaObject.className() + " on the machining pages.");
}
