/*
 * Makes QIcons whose picture is produced by a loader only when the icon is first drawn, measured
 * or asked for a pixmap. LazyIcon wraps the loader in a shared source and hands it to an engine.
 * Every engine call goes through the source's Icon(), and clones share the same source, so the
 * loader runs at most once for all copies of the icon. LazyStandardIcon applies this to a style's
 * standard picture.
 */
#include "LazyIcon.h"

#include <QIconEngine>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace {

// The loaded icon is shared by the copies Qt makes of the engine, so it is read once.
struct TLazyIconSource {
    // The loader; it may be empty, and then the icon stays empty.
    std::function<QIcon()> Load;
    // Unset until the first request; once set it stays set, even when it holds an empty icon.
    std::optional<QIcon> Loaded;

    // The first call runs Load, or takes an empty icon when there is no loader, and keeps the
    // result. Later calls return the kept icon without calling Load again.
    const QIcon& Icon()
    {
        if (!Loaded)
            Loaded = Load ? Load() : QIcon();
        return *Loaded;
    }
};

class TLazyIconEngine : public QIconEngine {
public:
    explicit TLazyIconEngine(std::shared_ptr<TLazyIconSource> S) : Source(std::move(S)) {}

    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override
    {
        Source->Icon().paint(Painter, Rect, Qt::AlignCenter, Mode, State);
    }
    QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override
    {
        return Source->Icon().actualSize(Size, Mode, State);
    }
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override
    {
        // This path renders at a device pixel ratio of 1.0.
        return Source->Icon().pixmap(Size, 1.0, Mode, State);
    }
    QPixmap scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State, qreal Scale) override
    {
        // Size is in device pixels and is turned into a logical size for the given scale. For
        // example, 32x32 at scale 2 asks for 16x16 at ratio 2. A scale of zero or less passes the
        // size unchanged.
        return Source->Icon().pixmap(Scale > 0 ? Size / Scale : Size, Scale, Mode, State);
    }
    QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override
    {
        return Source->Icon().availableSizes(Mode, State);
    }
    QString key() const override { return QStringLiteral("TLazyIconEngine"); }
    // The clone shares the source rather than copying it, so a loaded picture is not read again
    // for the copy.
    QIconEngine* clone() const override { return new TLazyIconEngine(Source); }
    // Not null before it is read: asking would read every picture of every menu at once.
    bool isNull() override { return Source->Loaded && Source->Loaded->isNull(); }

private:
    std::shared_ptr<TLazyIconSource> Source;
};

} // namespace

QIcon LazyIcon(std::function<QIcon()> Load)
{
    auto source = std::make_shared<TLazyIconSource>();
    source->Load = std::move(Load);
    return QIcon(new TLazyIconEngine(std::move(source)));
}

QIcon LazyStandardIcon(const QWidget& W, QStyle::StandardPixmap Picture)
{
    // The QPointer turns null if the style is destroyed before the first draw; the icon is then
    // empty instead of using a freed style.
    return LazyIcon([style = QPointer<QStyle>(W.style()), Picture] {
        return style ? style->standardIcon(Picture) : QIcon();
    });
}
