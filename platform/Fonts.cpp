// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QStandardPaths>

namespace platform {

namespace {

struct LayoutFamily {
    const char* family;
    // The family's regular face in the system's data folders, where the font configuration does
    // not look; null for none.
    const char* file;
    // An installed free family whose captions keep the layout's widths; null for none.
    const char* standIn;
};

// One row per font the layouts name.
// - Tahoma: Debian's fonts-wine has it under the Wine folder. Only the regular face is taken: the
//   package's tahomabd.ttf has Tahoma Bold's widths but the regular stroke, so bold captions would
//   look regular; emboldened from the regular face, they look bold and still fit.
// - Segoe UI: of the free families measured (tools/fontfit), Carlito is the one of ordinary width
//   that keeps the designer's four captions and its buttons' captions in their layout widths and
//   shows a memo line of sixteen "255," on one line; only condensed faces fit too. (The
//   read-out's lone "X" asks for 8 pixels, not 7: its ink runs past its 6-pixel advance.)
constexpr LayoutFamily kLayoutFamilies[] = {
    {"Tahoma", "wine/fonts/tahoma.ttf", nullptr},
    {"Segoe UI", nullptr, "Carlito"},
};

// Looks at the installed families only: QFontDatabase::hasFamily() would first run each name
// through the font configuration's substitutions, a few per cent of a window's start-up.
bool installed(const QString& family) {
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// The family that serves for `family`, registering its file first where the system lacks it.
QString resolve(const QString& family) {
    for (const LayoutFamily& row : kLayoutFamilies) {
        if (family != QLatin1String(row.family))
            continue;
        if (!installed(family) && row.file) {
            const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                        QString::fromLatin1(row.file));
            if (!path.isEmpty())
                QFontDatabase::addApplicationFont(path);
        }
        if (installed(family))
            return family;
        if (row.standIn && installed(QString::fromLatin1(row.standIn)))
            return QString::fromLatin1(row.standIn);
        break;
    }
    return QGuiApplication::font().family();
}

} // namespace

QString layoutFamily(const QString& family) {
    // Fonts belong to the GUI thread; each family is resolved once per run.
    static QHash<QString, QString> serving;
    auto it = serving.constFind(family);
    if (it == serving.cend())
        it = serving.insert(family, resolve(family));
    return *it;
}

QFont layoutFont(const QString& family, int pixelHeight, bool bold) {
    QFont f = QGuiApplication::font();
    f.setFamily(layoutFamily(family));
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    return f;
}

} // namespace platform
