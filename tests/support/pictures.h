#pragma once
// Test pictures made on the spot, and comparisons of what a browser shows
// with the picture it should show.

#include <QImage>

#include <filesystem>

namespace tavrel::test {

// A photo-like test picture: smooth colour gradients with a few hard-edged
// blocks, different in every corner so that a shift or flip shows.
QImage testPicture(int width, int height);

// A picture with the content of a photograph: soft shapes and shading with
// a little grain, whose detail lies well within what its pixels can hold
// (no pattern finer than a few pixels), so that any sound scaling of it
// shows the same; different in every corner and for every seed.
QImage photoPicture(int width, int height, int seed = 0);

// Writes picture as a GIF (palette of 216 web colours, so each pixel keeps
// its nearest web colour) / as a JPEG of the given quality.
void writeGif(const QImage& picture, const std::filesystem::path& path);
void writeJpeg(const QImage& picture, const std::filesystem::path& path, int quality = 90);

// The picture as the browser should show it: what a decoder reads back.
QImage readPicture(const std::filesystem::path& path);

// Largest difference of any colour channel between region (0, 0, w, h) of
// shot and picture; -1 when shot is smaller than picture.
int largestDifference(const QImage& shot, const QImage& picture);

// Mean absolute channel difference over the picture's area.
double meanDifference(const QImage& shot, const QImage& picture);

// The largest mean absolute channel difference along any one row or column
// of the picture's area: a gap or a shifted tile shows as a line far off.
double worstLineDifference(const QImage& shot, const QImage& picture);

}  // namespace tavrel::test
