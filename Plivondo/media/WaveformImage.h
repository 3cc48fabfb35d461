#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

// The picture of an audio clip: its loudness over time, one 1.5-point green bar every two
// points, each as tall as the loudest sample of its stretch of the file (the loudest bar
// reaching 80 % of the height), on a dark grey ground with a faint centre line.
// Decodes the first audio track once, at 8000 Hz, its channels averaged. Blocks; safe on any thread.
// The image is drawn at twice the point size (device pixel ratio 2). A null image when the
// file has no audio track, no sample could be read, or the size leaves no room for one bar.
QImage makeWaveformImage(const QString &path, QSizeF size);
