// The mascot, a small lavender squirrel, drawn frame by frame for each pose's movie.
#pragma once

#include <QtCore/QString>
#include <QtGui/QImage>

#include <vector>

namespace sorvel::MascotArtwork {

struct Movie {
    QString resourceName;
    bool loops;
    int frameCount;
    int frameDurationMs;
};

// The five poses' movies, in the order of the poses.
std::vector<Movie> movies();
// One frame of a movie: progress runs from 0 (first frame) to 1 (last); a looping movie's frame at 1
// equals its frame at 0. Transparent around the character.
QImage frame(const QString& resourceName, double progress, int side = 320);

}  // namespace sorvel::MascotArtwork
