// The application's bundled resources (logo images, the mascot's movies and stills): where they are
// looked up, and bundleImage(named:subdirectory:) that loads a PNG from them.
#pragma once

#include <QtCore/QString>
#include <QtGui/QImage>

#include <optional>

namespace sorvel {

namespace BundleImage {
// Registers the resources compiled into the application; safe to call more than once.
void loadResources();
// The folder the bundle's resources are read from: ":" (the compiled-in resources) unless set.
QString resourceRoot();
// Reads them from another folder (a build's resource folder, or a test's fixture); empty restores.
void setResourceRoot(const QString& folder);
// The path of <subdirectory>/<name>.<extension> when such a file exists.
std::optional<QString> resourcePath(const QString& name, const QString& extension, const QString& subdirectory);
}  // namespace BundleImage

// A new image of <subdirectory>/<named>.png (its @2x version when drawn at a pixel ratio above 1 and
// there is one); none when the file is missing or cannot be read as an image. No cache.
std::optional<QImage> bundleImage(const QString& named, const QString& subdirectory, double devicePixelRatio = 1.0);

}  // namespace sorvel
