#include "SkinPictures.h"

#include <QBitmap>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmapCache>

static void initSkinResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(varnelo_skin);
        return true;
    }();
    Q_UNUSED(done);
}

QPixmap SkinPicture(const QString& name)
{
    initSkinResources();
    // A scaled desktop (any device pixel ratio above 1) gets the art drawn at
    // 2x, so windows stay crisp; its size in device-independent pixels is the
    // same, and its see-through pixels are those of the 1x picture.
    const bool doubled = qApp && qApp->devicePixelRatio() > 1.0;
    const QString base = QStringLiteral(":/skin/") + name;
    const QString path = doubled && QFile::exists(base + QStringLiteral("@2x.png")) ? base + QStringLiteral("@2x.png")
                                                                                  : base + QStringLiteral(".png");
    QPixmap pm;
    if (!QPixmapCache::find(path, &pm)) {
        pm.load(path);
        if (!pm.isNull()) {
            pm.setDevicePixelRatio(path.endsWith(QStringLiteral("@2x.png")) ? 2.0 : 1.0);
            QPixmapCache::insert(path, pm);
        }
    }
    return pm;
}

QBitmap SkinMask(const QPixmap& picture, const QColor& key)
{
    const QImage keyed = picture.createMaskFromColor(key, Qt::MaskInColor).toImage();
    const QSize units = picture.deviceIndependentSize().toSize();
    if (keyed.size() == units)
        return QBitmap::fromImage(keyed);
    // The 2x art has exactly the 1x see-through pixels, each grown to a
    // block, so every other pixel gives the mask in window pixels.
    return QBitmap::fromImage(keyed.scaled(units, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

QStringList SkinPictureNames()
{
    initSkinResources();
    QStringList names;
    const QString root = QStringLiteral(":/skin/");
    QStringList folders = {QString()};
    while (!folders.isEmpty()) {
        const QString sub = folders.takeFirst();
        QDir dir(root + sub);
        for (const QString& f : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            folders << sub + f + QLatin1Char('/');
        for (const QString& f : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
            if (!f.endsWith(QStringLiteral("@2x.png")))
                names << sub + f.chopped(4);
    }
    names.sort();
    return names;
}
