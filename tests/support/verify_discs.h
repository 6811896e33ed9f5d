// Discs and preservation datafiles for the verify suites: a data track and
// an audio track, laid out one file per track or both in one file, and a
// Logiqx datafile of their game among thousands of decoys, its hashes
// worked out apart from the program (SHA-1 of FIPS 180, CRC-32 bit by bit).
#pragma once

#include "backup_bytes.h"
#include "image_builder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline std::string ReferenceSha1(const std::vector<uint8_t> &bytes)
{
    uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    std::vector<uint8_t> m = bytes;
    const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
    m.push_back(0x80);
    while (m.size() % 64 != 56)
        m.push_back(0);
    for (int i = 7; i >= 0; --i)
        m.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    const auto rotl = [](uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
    for (size_t block = 0; block < m.size(); block += 64) {
        uint32_t w[80];
        for (int t = 0; t < 16; ++t)
            w[t] = uint32_t(m[block + 4 * t]) << 24 | uint32_t(m[block + 4 * t + 1]) << 16 |
                   uint32_t(m[block + 4 * t + 2]) << 8 | m[block + 4 * t + 3];
        for (int t = 16; t < 80; ++t)
            w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int t = 0; t < 80; ++t) {
            const uint32_t f = t < 20 ? (b & c) | (~b & d) : t < 40 ? b ^ c ^ d : t < 60 ? (b & c) | (b & d) | (c & d) : b ^ c ^ d;
            const uint32_t k = t < 20 ? 0x5A827999u : t < 40 ? 0x6ED9EBA1u : t < 60 ? 0x8F1BBCDCu : 0xCA62C1D6u;
            const uint32_t next = rotl(a, 5) + f + e + k + w[t];
            e = d, d = c, c = rotl(b, 30), b = a, a = next;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    char hex[41];
    for (int i = 0; i < 5; ++i)
        std::snprintf(hex + 8 * i, 9, "%08x", h[i]);
    return hex;
}

// A rom line of a datafile: name (XML-escaped by the caller), size, crc, sha1.
inline std::string RomXml(const std::string &name, const std::vector<uint8_t> &bytes)
{
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", ReferenceCrc32(bytes.data(), bytes.size()));
    return "\t\t<rom name=\"" + name + "\" size=\"" + std::to_string(bytes.size()) + "\" crc=\"" + crc +
           "\" sha1=\"" + ReferenceSha1(bytes) + "\"/>\n";
}

// The game's roms (the lines of RomXml) amid `decoys` made-up games, some
// of whose names hold an entity and non-ASCII text.
inline std::string DatafileXml(const std::string &gameName, const std::string &roms, int decoys)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
                      "\"http://www.logiqx.com/Dats/datafile.dtd\">\n<datafile>\n"
                      "\t<header>\n\t\t<name>Test - Discs</name>\n\t</header>\n";
    for (int i = 0; i < decoys; ++i) {
        const std::string name = "Decoy " + std::to_string(i) + (i % 3 == 0 ? " &amp; Sons (Japan) (\xe6\x97\xa5\xe6\x9c\xac)" : " (USA)");
        std::vector<uint8_t> bytes(8, static_cast<uint8_t>(i));
        bytes[0] = static_cast<uint8_t>(i >> 8);
        xml += "\t<game name=\"" + name + "\">\n\t\t<category>Games</category>\n\t\t<description>" + name +
               "</description>\n" + RomXml(name + " (Track 1).bin", bytes) + RomXml(name + ".cue", bytes) + "\t</game>\n";
        if (i == decoys / 2)
            xml += "\t<game name=\"" + gameName + "\">\n" + roms + "\t</game>\n";
    }
    if (decoys == 0)
        xml += "\t<game name=\"" + gameName + "\">\n" + roms + "\t</game>\n";
    return xml + "</datafile>\n";
}

inline void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}
inline void WriteText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// text into a zip at zipPath as its one entry `entry`, by Python's zipfile.
inline bool ZipText(const std::string &zipPath, const std::string &entry, const std::string &text)
{
    const std::string plain = zipPath + ".plain";
    WriteText(plain, text);
    const std::string command = "python3 -c \"import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w', "
                                "zipfile.ZIP_DEFLATED).write(sys.argv[2], sys.argv[3])\" '" +
                                zipPath + "' '" + plain + "' '" + entry + "'";
    return std::system(command.c_str()) == 0;
}

// The test game: a Mode 2 Form 1 data track of 300 sectors and an audio
// track of 200 (its first 150 the pregap, INDEX 00 to INDEX 01).
struct VerifyGame {
    static constexpr const char *NAME = "Sample Disc & Friends (Europe) (Ré)";
    static constexpr const char *NAME_XML = "Sample Disc &amp; Friends (Europe) (Ré)";
    std::vector<uint8_t> data = TestImage::Clean(300).Bytes();
    std::vector<uint8_t> audio = AudioBytes(200);

    static std::vector<uint8_t> AudioBytes(size_t sectors)
    {
        std::vector<uint8_t> bytes(sectors * CD_SECTOR_SIZE);
        uint32_t x = 7;
        for (uint8_t &b : bytes)
            b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
        return bytes;
    }
    static std::string TrackName(int n) { return std::string(NAME) + " (Track " + std::to_string(n) + ").bin"; }
    static std::string TrackNameXml(int n) { return std::string(NAME_XML) + " (Track " + std::to_string(n) + ").bin"; }
    // The cue sheet of the per-track dump, as the database gives it.
    static std::string PerTrackCue()
    {
        return "FILE \"" + TrackName(1) + "\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n" +
               "FILE \"" + TrackName(2) + "\" BINARY\r\n  TRACK 02 AUDIO\r\n    INDEX 00 00:00:00\r\n" +
               "    INDEX 01 00:02:00\r\n";
    }
    std::string Roms() const
    {
        const std::string cue = PerTrackCue();
        return RomXml(TrackNameXml(1), data) + RomXml(TrackNameXml(2), audio) +
               RomXml(std::string(NAME_XML) + ".cue", std::vector<uint8_t>(cue.begin(), cue.end()));
    }
    std::string Datafile(int decoys) const { return DatafileXml(NAME_XML, Roms(), decoys); }

    // Written one file per track, as the database names them: the cue sheet's path.
    std::string WritePerTrack(const TempDir &dir) const
    {
        WriteBytes(dir.File(TrackName(1)), data);
        WriteBytes(dir.File(TrackName(2)), audio);
        WriteText(dir.File("game.cue"), PerTrackCue());
        return dir.File("game.cue");
    }
    // Both tracks in one file, with a cue sheet of its own.
    std::string WriteOneFile(const TempDir &dir) const
    {
        std::vector<uint8_t> bytes = data;
        bytes.insert(bytes.end(), audio.begin(), audio.end());
        WriteBytes(dir.File("one.bin"), bytes);
        WriteText(dir.File("one.cue"), "FILE \"one.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                                       "  TRACK 02 AUDIO\n    INDEX 00 00:04:00\n    INDEX 01 00:06:00\n");
        return dir.File("one.cue");
    }
};
