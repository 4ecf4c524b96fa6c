/*
 * Answers text requests about the running interface with compact JSON. A request is a verb,
 * optionally followed by a space and a JSON object that becomes a Selector; find and items walk
 * the visible top-level windows with it and report rectangles in screen coordinates. Input counts
 * come from an event filter on the application, so they cover only what happened after install()
 * ran. Widgets are read directly, which ties all of it to the GUI thread.
 */
#include "ui/platform/WalkProbe.h"

#include "platform/SingleInstance.h"
#include "ui/platform/ModalRunner.h"
#include "ui/platform/ShownText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QInputEvent>
#include <QJsonArray>
#include <QRegion>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include <functional>

namespace qm::ui {

namespace {

// Rows of one answer at most: a robot needs the visible ones, and a table can hold thousands.
constexpr int kMaxItems = 400;

QJsonArray rectJson(const QRect &r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

// Turns a menu caption into what the user reads. A doubled ampersand is parked as character 0x01
// while the single mnemonic marks are removed, then put back as one: "&Save && Quit" becomes "Save
// & Quit". Control characters, tabs included, go last, because removing them sooner would also
// take the parked mark.
QString plainText(const QString &text)
{
    QString plain = text;
    plain.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    plain.remove(QLatin1Char('&'));
    plain.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    plain.removeIf([](QChar c) { return c.unicode() < 0x20; });
    return plain;
}

QString widgetText(const QWidget *w)
{
    return shownText(w);
}

// Each input event reaches the filter once per widget it propagates through; a window counts it
// once, by its time stamp.
struct InputCount
{
    int presses = 0;
    int keys = 0;
    // Stamps of the last press and the last key counted. They are kept apart so that a key between
    // two deliveries of one press does not make the press count again.
    quint64 lastPress = 0;
    quint64 lastKey = 0;
    // Class and object name of the widget that got the last counted press first, before it
    // propagated to any parent.
    QString lastWidget;
};

// Watches the whole application and adds up input per top-level window. Only input() reads the
// totals.
class InputCounter : public QObject
{
public:
    using QObject::QObject;
    QHash<const QWidget *, InputCount> counts;
    // Entries in both tables outlive their window, so the raw pointers serve as keys and are never
    // dereferenced; input() reaches the window through this guarded pointer.
    QHash<const QWidget *, QPointer<QWidget>> alive;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // Spontaneous events come from the window system. Events the program sends to itself are
        // not, so they stay out of the count.
        if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress) && event->spontaneous()) {
            // The native window object receives the event before any widget does; it is not a
            // QWidget, so the cast passes over it.
            if (auto *w = qobject_cast<QWidget *>(watched)) {
                QWidget *window = w->window();
                InputCount &count = counts[window];
                alive.insert(window, window);
                const quint64 stamp = static_cast<QInputEvent *>(event)->timestamp();
                if (type == QEvent::MouseButtonPress && stamp != count.lastPress) {
                    ++count.presses;
                    count.lastPress = stamp;
                    count.lastWidget = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
                } else if (type == QEvent::KeyPress && stamp != count.lastKey) {
                    ++count.keys;
                    count.lastKey = stamp;
                }
            }
        }
        // Returning false lets every event go on to its receiver, counted or not.
        return false;
    }
};

// Null until install() runs; afterwards the application object owns the counter.
InputCounter *g_counter = nullptr;

// Qt also lists hidden top-level widgets, such as menus that are not open, hence the test. A
// minimised or covered window still counts as visible.
QList<QWidget *> shownWindows()
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            windows << w;
    return windows;
}

QJsonObject windowJson(QWidget *w)
{
    QJsonObject o;
    o[QStringLiteral("class")] = QString::fromLatin1(w->metaObject()->className());
    o[QStringLiteral("name")] = w->objectName();
    o[QStringLiteral("title")] = w->windowTitle();
    o[QStringLiteral("rect")] = rectJson(w->geometry());
    // internalWinId() only reads the id, while winId() would create a native window as a side
    // effect. The double holds ids exactly up to 2^53.
    o[QStringLiteral("id")] = double(w->internalWinId());
    o[QStringLiteral("modality")] = int(w->windowModality());
    o[QStringLiteral("active")] = w->isActiveWindow();
    o[QStringLiteral("popup")] = w->windowType() == Qt::Popup;
    o[QStringLiteral("tool")] = w->windowType() == Qt::Tool || w->windowType() == Qt::ToolTip;
    o[QStringLiteral("enabled")] = w->isEnabled();
    if (const QWidget *parent = w->parentWidget())
        o[QStringLiteral("owner")] = parent->window()->windowTitle();
    return o;
}

// The conditions of one request. A key that is absent or not a string leaves its field empty, and
// an empty field sets no condition. textMatches() skips empty fields itself; windowMatches() and
// ancestor() do not, so callers must test window and under first, or an unnamed widget would match
// the empty name.
struct Selector
{
    QString name, cls, text, contains, tip, window, under;

    static Selector from(const QJsonObject &o)
    {
        Selector s;
        s.name = o.value(QStringLiteral("name")).toString();
        s.cls = o.value(QStringLiteral("class")).toString();
        s.text = o.value(QStringLiteral("text")).toString();
        s.contains = o.value(QStringLiteral("contains")).toString();
        s.tip = o.value(QStringLiteral("tip")).toString();
        s.window = o.value(QStringLiteral("window")).toString();
        s.under = o.value(QStringLiteral("under")).toString();
        return s;
    }
    // The nearest ancestor of `w` that `under` names (by class or object name).
    QWidget *ancestor(const QWidget *w) const
    {
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
            if (p->objectName() == under || p->inherits(under.toLatin1().constData()))
                return p;
            // The window itself has been tested by now; stopping here keeps its owner out of the
            // search.
            if (p->isWindow())
                break;
        }
        return nullptr;
    }
    bool windowMatches(const QWidget *window) const
    {
        return window->objectName() == this->window || window->windowTitle() == this->window;
    }
    // All the conditions given must hold. text and tip compare exactly, contains ignores case: for
    // "Save As", text "Save" fails while contains "save" passes.
    bool textMatches(const QString &shown, const QString &tipShown) const
    {
        if (!text.isEmpty() && shown != text)
            return false;
        if (!contains.isEmpty() && !shown.contains(contains, Qt::CaseInsensitive))
            return false;
        if (!tip.isEmpty() && tipShown != tip)
            return false;
        return true;
    }
};

// The screen rectangle around the part of the widget that can be seen, or an empty one when
// nothing is left of it.
QRect visibleRectOf(const QWidget *w)
{
    QRegion region = w->visibleRegion();
    // A mask cuts what is drawn and clicked; visibleRegion() leaves out the masks of ancestors.
    for (const QWidget *p = w; p && !region.isEmpty(); p = p->isWindow() ? nullptr : p->parentWidget()) {
        const QRegion mask = p->mask();
        // An empty mask means that none is set, so it must not cut anything. The mask is in p's
        // coordinates and moves by p's origin as seen from w: with w at (30, 10) in p the shift is
        // (-30, -10), and a mask edge at x 40 lands at x 10.
        if (!mask.isEmpty())
            region &= mask.translated(w->mapFrom(p, QPoint()));
    }
    const QRect local = region.boundingRect();
    if (local.isEmpty())
        return {};
    return QRect(w->mapToGlobal(local.topLeft()), local.size());
}

void eachShownWidget(const Selector &s, const std::function<void(QWidget *, QWidget *window)> &visit)
{
    for (QWidget *window : shownWindows()) {
        if (!s.window.isEmpty() && !s.windowMatches(window))
            continue;
        // The window comes before its contents, so a request can match a dialog as well as a
        // button in it.
        visit(window, window);
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (w->isWindow() || !w->isVisible())
                continue;
            visit(w, window);
        }
    }
}

// Lists matching widgets first and menu entries after them. The conditions on a widget run before
// its record is built, and the first that fails drops it.
QJsonArray find(const Selector &s)
{
    QJsonArray found;
    eachShownWidget(s, [&](QWidget *w, QWidget *window) {
        if (!s.name.isEmpty() && w->objectName() != s.name)
            return;
        if (!s.cls.isEmpty() && !w->inherits(s.cls.toLatin1().constData()))
            return;
        const QString text = widgetText(w);
        if (!s.textMatches(text, w->toolTip()))
            return;
        const QRect rect = w->isWindow() ? w->geometry() : visibleRectOf(w);
        // isVisible() stays true for a widget scrolled out of its area or cut away by a mask; the
        // empty rectangle is what leaves it out.
        if (rect.isEmpty())
            return;
        // Set only when the request has an under condition. The ancestor's rectangle is then
        // reported whole, whereas the widget's own is cut to its visible part.
        QWidget *holder = nullptr;
        if (!s.under.isEmpty() && !(holder = s.ancestor(w)))
            return;
        QJsonObject o;
        if (holder)
            o[QStringLiteral("underRect")] = rectJson(QRect(holder->mapToGlobal(QPoint()), holder->size()));
        o[QStringLiteral("kind")] = QStringLiteral("widget");
        o[QStringLiteral("class")] = QString::fromLatin1(w->metaObject()->className());
        o[QStringLiteral("name")] = w->objectName();
        o[QStringLiteral("text")] = text;
        o[QStringLiteral("tip")] = w->toolTip();
        o[QStringLiteral("rect")] = rectJson(rect);
        o[QStringLiteral("enabled")] = w->isEnabled();
        o[QStringLiteral("window")] = window->windowTitle();
        o[QStringLiteral("windowId")] = double(window->internalWinId());
        o[QStringLiteral("focus")] = w->hasFocus();
        // The key appears only for checkable buttons, so its absence means that there is no check
        // state, not that the button is off.
        if (const auto *b = qobject_cast<const QAbstractButton *>(w); b && b->isCheckable())
            o[QStringLiteral("checked")] = b->isChecked();
        if (const auto *slider = qobject_cast<const QAbstractSlider *>(w))
            o[QStringLiteral("value")] = slider->value();
        found.append(o);
    });
    // Menu entries have no widget of their own: the bar's and the open menus' entries.
    for (QWidget *window : shownWindows()) {
        QList<QWidget *> holders{window};
        holders += window->findChildren<QWidget *>();
        for (QWidget *holder : holders) {
            if (holder->window() != window)
                continue; // an open menu is a window of its own, visited as one
            auto *bar = qobject_cast<QMenuBar *>(holder);
            auto *menu = qobject_cast<QMenu *>(holder);
            if ((!bar && !menu) || !holder->isVisible())
                continue;
            if (!s.window.isEmpty() && !s.windowMatches(holder->window()))
                continue;
            // Entries match the class QAction by exact name only, since they are no widgets, and
            // any under condition rules them out.
            if ((!s.cls.isEmpty() && s.cls != QLatin1String("QAction")) || !s.under.isEmpty())
                continue;
            for (QAction *action : holder->actions()) {
                if (action->isSeparator() || !action->isVisible())
                    continue;
                const QRect local = bar ? bar->actionGeometry(action) : menu->actionGeometry(action);
                if (local.isEmpty())
                    continue;
                // An unnamed action that opens a menu goes by the menu's name: with a menu called
                // fileMenu it is found as fileMenu. A name of the action's own comes first.
                const QString name = action->menu() && action->objectName().isEmpty() ? action->menu()->objectName()
                                                                                       : action->objectName();
                if (!s.name.isEmpty() && name != s.name)
                    continue;
                const QString text = plainText(action->text());
                // An action without a tool tip of its own returns one made from its text, so a tip
                // condition can match that as well.
                if (!s.textMatches(text, action->toolTip()))
                    continue;
                QJsonObject o;
                o[QStringLiteral("kind")] = QStringLiteral("action");
                o[QStringLiteral("class")] = QStringLiteral("QAction");
                o[QStringLiteral("name")] = name;
                o[QStringLiteral("text")] = text;
                o[QStringLiteral("rect")] = rectJson(QRect(holder->mapToGlobal(local.topLeft()), local.size()));
                o[QStringLiteral("enabled")] = action->isEnabled();
                o[QStringLiteral("submenu")] = action->menu() != nullptr;
                o[QStringLiteral("window")] = holder->window()->windowTitle();
                o[QStringLiteral("windowId")] = double(holder->window()->internalWinId());
                if (action->isCheckable())
                    o[QStringLiteral("checked")] = action->isChecked();
                found.append(o);
            }
        }
    }
    return found;
}

// Name, class and window choose the item views; text, contains and tip are then tested on each
// cell. One record stands for one cell, not for a whole row.
QJsonArray items(const Selector &s)
{
    QJsonArray rows;
    Selector views = s;
    views.text.clear();
    views.contains.clear();
    eachShownWidget(views, [&](QWidget *w, QWidget *window) {
        auto *view = qobject_cast<QAbstractItemView *>(w);
        if (!view || !view->model())
            return;
        if (!s.name.isEmpty() && w->objectName() != s.name)
            return;
        if (!s.cls.isEmpty() && !w->inherits(s.cls.toLatin1().constData()))
            return;
        const QAbstractItemModel *model = view->model();
        const QRect port = view->viewport()->rect();
        // The limit counts matching cells over all views together and is tested between rows, so a
        // row once begun is listed in full. The model is asked for its top-level rows.
        for (int row = 0; row < model->rowCount() && rows.size() < kMaxItems; ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                // Rows scrolled out of sight are listed too, so that the walk can scroll to them.
                const QRect full = view->visualRect(index);
                // A cell without a rectangle, such as one in a hidden column, has no place to
                // point at.
                if (full.isEmpty())
                    continue;
                // A partly shown cell is cut to the viewport so that the rectangle can be clicked.
                // In a viewport 200 high, a row at y 190 of height 24 reports a height of 10; a
                // row at y 240 keeps its full 24 and gets shown = false.
                const QRect shownPart = full.intersected(port);
                const QRect cell = shownPart.isEmpty() ? full : shownPart;
                QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty())
                    text = index.data(Qt::AccessibleTextRole).toString();
                // Last resort for a cell whose model gives neither display nor accessible text:
                // what its index widget shows.
                if (text.isEmpty())
                    text = shownTextWithin(view->indexWidget(index));
                // The model is asked for the tool tip only when the request has a tip condition;
                // textMatches() ignores the empty string passed otherwise.
                if (!s.textMatches(text, s.tip.isEmpty() ? QString() : index.data(Qt::ToolTipRole).toString()))
                    continue;
                QJsonObject o;
                o[QStringLiteral("view")] = w->objectName();
                o[QStringLiteral("viewClass")] = QString::fromLatin1(w->metaObject()->className());
                o[QStringLiteral("row")] = row;
                o[QStringLiteral("column")] = column;
                o[QStringLiteral("text")] = text;
                o[QStringLiteral("selected")] = view->selectionModel() && view->selectionModel()->isSelected(index);
                o[QStringLiteral("shown")] = !shownPart.isEmpty();
                o[QStringLiteral("rect")] = rectJson(QRect(view->viewport()->mapToGlobal(cell.topLeft()), cell.size()));
                o[QStringLiteral("window")] = window->windowTitle();
                if (QWidget *cellWidget = view->indexWidget(index))
                    o[QStringLiteral("widget")] = cellWidget->objectName();
                rows.append(o);
            }
        }
    });
    return rows;
}

QJsonArray input()
{
    QJsonArray list;
    if (!g_counter)
        return list;
    for (auto it = g_counter->counts.cbegin(); it != g_counter->counts.cend(); ++it) {
        const QPointer<QWidget> window = g_counter->alive.value(it.key());
        // The window has been destroyed since its input was counted. Windows that are merely
        // hidden are still listed.
        if (!window)
            continue;
        QJsonObject o;
        o[QStringLiteral("title")] = window->windowTitle();
        o[QStringLiteral("name")] = window->objectName();
        o[QStringLiteral("class")] = QString::fromLatin1(window->metaObject()->className());
        o[QStringLiteral("id")] = double(window->internalWinId());
        o[QStringLiteral("presses")] = it->presses;
        o[QStringLiteral("keys")] = it->keys;
        o[QStringLiteral("lastWidget")] = it->lastWidget;
        list.append(o);
    }
    return list;
}

// A null widget gives an empty object, so focus() can pass on whatever Qt returns and its answer
// has the same keys every time.
QJsonObject describe(const QWidget *w)
{
    QJsonObject o;
    if (!w)
        return o;
    o[QStringLiteral("class")] = QString::fromLatin1(w->metaObject()->className());
    o[QStringLiteral("name")] = w->objectName();
    o[QStringLiteral("text")] = widgetText(w);
    o[QStringLiteral("window")] = w->window()->windowTitle();
    // This is the whole widget, including parts scrolled out of sight or masked, unlike the
    // rectangle that find() gives.
    o[QStringLiteral("rect")] = rectJson(w->isWindow() ? w->geometry() : QRect(w->mapToGlobal(QPoint()), w->size()));
    return o;
}

QJsonObject focus()
{
    QJsonObject o;
    o[QStringLiteral("focus")] = describe(QApplication::focusWidget());
    o[QStringLiteral("activeWindow")] = describe(QApplication::activeWindow());
    o[QStringLiteral("modalWidget")] = describe(QApplication::activeModalWidget());
    o[QStringLiteral("popup")] = describe(QApplication::activePopupWidget());
    o[QStringLiteral("modalRuns")] = ModalRunner::instance().runDepth();
    return o;
}

// A JSON document holds an array or an object, so the value is unwrapped first; any other kind
// would come out as an empty object. The compact form has no line breaks, which keeps an answer on
// one line.
QByteArray json(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

// Only the exact value 1 counts. install() does not ask this itself, so the decision lies with its
// caller.
bool WalkProbe::wanted()
{
    return qEnvironmentVariable("QM_WALK_PROBE") == QLatin1String("1");
}

void WalkProbe::install(SingleInstance &instance)
{
    // A second call keeps the counter and its totals, and no second filter is added; the query
    // handler is set on each call. The application object must exist before the first one.
    if (!g_counter) {
        g_counter = new InputCounter(qApp);
        qApp->installEventFilter(g_counter);
    }
    instance.setQueryHandler(&WalkProbe::answer);
}

QByteArray WalkProbe::answer(const QByteArray &request)
{
    // The verb ends at the first space: in find {"name":"ok"} that is index 4, and the JSON starts
    // at 5. Without a space the selector stays empty, so a bare find lists everything shown.
    const int space = request.indexOf(' ');
    const QByteArray verb = space < 0 ? request : request.left(space);
    QJsonObject argument;
    if (space >= 0) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(request.mid(space + 1), &error);
        // Checked before the verb is looked at, so a bad argument is an error even for verbs that
        // take none. A space with nothing after it fails here too.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return json(QJsonObject{{QStringLiteral("error"), QStringLiteral("the argument is not a JSON object")}});
        argument = document.object();
    }
    if (verb == "windows") {
        QJsonArray list;
        for (QWidget *w : shownWindows())
            list.append(windowJson(w));
        return json(list);
    }
    if (verb == "find")
        return json(find(Selector::from(argument)));
    if (verb == "items")
        return json(items(Selector::from(argument)));
    if (verb == "input")
        return json(input());
    if (verb == "focus")
        return json(focus());
    return json(QJsonObject{{QStringLiteral("error"), QStringLiteral("unknown request ") + QString::fromUtf8(verb)}});
}

} // namespace qm::ui
