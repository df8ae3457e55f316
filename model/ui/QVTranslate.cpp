/*
 * Sets the texts of whole windows from a language file. The section is the window's objectName,
 * and the keys are each child's objectName plus ".Caption", ".Hint" or ".items[i]".
 * TranslateObject recurses through the QObject children but stops at children that are windows of
 * their own, so those dialogs keep their own section. A missing or empty value leaves the designed
 * text. TranslatePart runs the same walk for a widget added later, in the section of its top-level
 * window.
 */
#include "QVTranslate.h"

#include "IniFile.h"
#include "QVLanguage.h"
#include "QVRadioGroup.h"
#include "QVServices.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

#include <string>

namespace {

QString Lookup(const TMemIniFile& ini, const std::string& section, const std::string& key)
{
    // With "" as the default, a missing key and an empty value look the same; every caller skips
    // an empty result.
    return QString::fromStdString(ini.ReadString(section, key, ""));
}

// The tab widget that shows page w as one of its tabs, or null.
QTabWidget* OwningTabWidget(QWidget* w)
{
    // A QTabWidget keeps its pages in an internal QStackedWidget. A page's parent is therefore the
    // stack, and the stack's parent is the tab widget.
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

void SetCaption(QObject* c, const QString& v)
{
    // QAction is tried first because it is not a widget. The specific widget types come before the
    // generic QWidget branch, which sets only a tab page's tab text; the caption of any other
    // widget is ignored.
    if (auto* a = qobject_cast<QAction*>(c))
        a->setText(v);
    else if (auto* b = qobject_cast<QAbstractButton*>(c))
        b->setText(v);
    else if (auto* l = qobject_cast<QLabel*>(c))
        l->setText(v);
    else if (auto* g = qobject_cast<QGroupBox*>(c))
        g->setTitle(v);
    else if (auto* m = qobject_cast<QMenu*>(c))
        m->setTitle(v);
    else if (auto* d = qobject_cast<QDockWidget*>(c))
        d->setWindowTitle(v);
    else if (auto* w = qobject_cast<QWidget*>(c)) {
        if (QTabWidget* tabs = OwningTabWidget(w))
            tabs->setTabText(tabs->indexOf(w), v);
    }
}

void SetHint(QObject* c, const QString& v)
{
    if (auto* a = qobject_cast<QAction*>(c))
        a->setToolTip(v);
    else if (auto* w = qobject_cast<QWidget*>(c))
        w->setToolTip(v);
}

void TranslateItems(QObject* c, const TMemIniFile& ini, const std::string& section, const std::string& name)
{
    // For example, item 2 of a combo box named "cbUnit" is read from key "cbUnit.items[2]".
    const auto itemKey = [&](int i) { return name + ".items[" + std::to_string(i) + "]"; };
    if (auto* combo = qobject_cast<QComboBox*>(c)) {
        // The loop is bounded by the present count: only existing items are renamed, and extra
        // keys are ignored.
        for (int i = 0; i < combo->count(); ++i)
            if (const QString v = Lookup(ini, section, itemKey(i)); !v.isEmpty())
                combo->setItemText(i, v);
    } else if (auto* group = dynamic_cast<TRadioGroup*>(c)) {
        for (int i = 0; i < group->ItemCount(); ++i)
            if (const QString v = Lookup(ini, section, itemKey(i)); !v.isEmpty())
                group->SetItemText(i, v);
    }
}

// Another window inside this one (a dialog made with this parent) has a section of its own.
bool IsOtherForm(const QObject* o)
{
    const auto* w = qobject_cast<const QWidget*>(o);
    if (!w)
        return false;
    const Qt::WindowType type = w->windowType();
    // Popups are not counted, so a QMenu's popup is translated within the section of the window
    // that holds it.
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

// Object c and everything inside it that is not another window.
void TranslateObject(QObject* c, const TMemIniFile& ini, const std::string& section)
{
    const std::string name = c->objectName().toStdString();
    // An object without a name gets no texts of its own, but the loop below still walks its
    // children.
    if (!name.empty()) {
        if (const QString v = Lookup(ini, section, name + ".Caption"); !v.isEmpty())
            SetCaption(c, v);
        if (const QString v = Lookup(ini, section, name + ".Hint"); !v.isEmpty())
            SetHint(c, v);
        TranslateItems(c, ini, section, name);
    }
    // Children are walked whether or not their parent had a name.
    for (QObject* child : c->children())
        if (!IsOtherForm(child))
            TranslateObject(child, ini, section);
}

}  // namespace

void TranslateComponents(const std::vector<QWidget*>& Forms, const TMemIniFile* Ini)
{
    // Without a language file the user sees the message and no window is changed.
    if (!Ini) {
        MainWindow().MessageBox(LanguageFileNotFoundText(), "", TMsgIcon::Error, TMsgButtons::Ok);
        return;
    }
    for (QWidget* form : Forms) {
        if (!form)
            continue;
        // The window's objectName is both its section and the prefix of its own title key: a
        // window named "F" reads "F.Caption" from section "F".
        const std::string section = form->objectName().toStdString();
        if (const QString v = Lookup(*Ini, section, section + ".Caption"); !v.isEmpty())
            form->setWindowTitle(v);
        // The window itself is not passed to TranslateObject, so only its title is read, not a
        // hint.
        for (QObject* c : form->children())
            if (!IsOtherForm(c))
                TranslateObject(c, *Ini, section);
    }
}

void TranslatePart(QWidget* Part, const TMemIniFile& Ini)
{
    // Part's own name is looked up too, since TranslateObject starts at Part rather than at its
    // children.
    TranslateObject(Part, Ini, Part->window()->objectName().toStdString());
}
