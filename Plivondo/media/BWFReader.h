#pragma once

#include "BWFInfo.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reads the chunks of a RIFF or RF64 WAVE file named *.wav or *.bwf, never its audio.
// nullopt when the file is not such a file or cannot be opened; an empty BWFInfo for a file
// too short to hold a chunk. Reads at most 64, 1024 and 512000 bytes of the "fmt ", "bext"
// and iXML bodies, whatever sizes the file claims. Safe on any thread.
std::optional<BWFInfo> readBWFInfo(const QString &path);

// The text between the first "<tag>" and the first "</tag>" after it, trimmed; attributes in
// the open tag prevent a match.
std::optional<QString> extractXMLTagValue(const QString &tag, const QString &xml);

// "25" -> 25, "30000/1001" -> 29.97..., "24/0" -> 24, "25/1/2" -> 25; pieces that are not
// whole numbers are dropped; nullopt when no number is left.
std::optional<double> parseTimecodeRate(const std::optional<QString> &text);

// A fixed-length text field of a chunk: its bytes up to the first NUL, as UTF-8 (invalid bytes
// replaced), horizontal blanks trimmed at both ends, line breaks kept.
QString readTextField(const QByteArray &data, qsizetype offset, qsizetype length);
// Four bytes at offset, low byte first; 0 when the data is too short.
quint32 readUInt32LE(const QByteArray &data, qsizetype offset);
