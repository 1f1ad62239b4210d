/*
 * Builds an ordered list of candidate file names for an image name and returns the first that
 * exists. Folders are searched in order, so any match in an earlier folder beats a better-ranked
 * name in a later one. It also reads the scale back from a file name's "@2x" or "@3x" ending.
 */
#include "platform/foundation/BundleImageFiles.h"

#include <QFileInfo>

namespace platform {

QString BundleImageFiles::pathForImageNamed(const QString& name, const QStringList& folders, const Lookup& lookup)
{
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return {};
    QString base = name;
    QStringList types = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("svg")};
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (types.contains(suffix) || suffix == QLatin1String("jpeg")) {
        base = name.left(name.size() - suffix.size() - 1);
        types = {name.mid(name.size() - suffix.size())};
        if (lookup.svgStandsInForRaster && suffix != QLatin1String("svg"))
            types << QStringLiteral("svg");
    }
    QStringList candidates;
    for (const QString& type : types) {
        // A drawing has no scale variants, so only the plain name is tried.
        if (type.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
            candidates << base + QLatin1Char('.') + type;
            continue;
        }
        if (lookup.preferThreeX)
            candidates << base + QStringLiteral("@3x.") + type;
        candidates << base + QStringLiteral("@2x.") + type << base + QLatin1Char('.') + type;
        if (!lookup.preferThreeX)
            candidates << base + QStringLiteral("@3x.") + type;
    }
    for (const QString& folder : folders) {
        for (const QString& candidate : candidates) {
            const QString path = folder + QLatin1Char('/') + candidate;
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

double BundleImageFiles::scaleFromFileName(const QString& path)
{
    const QString base = QFileInfo(path).completeBaseName();
    if (base.endsWith(QLatin1String("@3x")))
        return 3.0;
    if (base.endsWith(QLatin1String("@2x")))
        return 2.0;
    return 1.0;
}

} // namespace platform
