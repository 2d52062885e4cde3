// Draws the game's pictures and writes them as Windows bitmaps and an icon. The drawing is
// plain arithmetic with no randomness, so every run writes the same bytes.
//
//   makepictures <folder>   writes asteroid.bmp, planet.bmp, start.bmp and krellum.ico there

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Each picture is drawn as a row-major array with the top row first, holding Rgb values for the
// 24-bit bitmaps and kPalette indices for the 4-bit ones. The pixel writers turn that array into
// file rows in a Bytes buffer, and headers go in front before write saves the result. Pixels are
// packed first because the info header states their length.
struct Rgb {
    uint8_t r, g, b;
};

// The asteroid and the planet start filled with this colour, and pixels outside the shape keep it,
// as the 24-bit files carry no transparency.
constexpr Rgb kWindowColour{52, 126, 188};

// The 16 colours of the standard palette, in their usual order.
constexpr std::array<Rgb, 16> kPalette{{{0, 0, 0},
                                        {128, 0, 0},
                                        {0, 128, 0},
                                        {128, 128, 0},
                                        {0, 0, 128},
                                        {128, 0, 128},
                                        {0, 128, 128},
                                        {192, 192, 192},
                                        {128, 128, 128},
                                        {255, 0, 0},
                                        {0, 255, 0},
                                        {255, 255, 0},
                                        {0, 0, 255},
                                        {255, 0, 255},
                                        {0, 255, 255},
                                        {255, 255, 255}}};
// clang-format off
enum Colour : uint8_t {
    // The values are indices into kPalette, so both lists must keep the same order. They end at
    // 15, which fits the four bits pixels4 gives a pixel.
    Black, Maroon, Green, Olive, Navy, Purple, Teal, Silver,
    Grey, Red, Lime, Yellow, Blue, Fuchsia, Aqua, White
};
// clang-format on

class Bytes {
public:
    void u8(uint8_t v) { data.push_back(v); }
    // Low byte first, whatever the host's byte order: 0x1234 goes out as 34 12.
    void u16(uint16_t v)
    {
        u8(v & 0xFF);
        u8(v >> 8);
    }
    void u32(uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    std::vector<uint8_t> data;
};

// Writes the 40-byte header shared by the bitmaps and the icon. A positive height means rows run
// bottom-up, as both pixel writers emit them, and colours is 0 where no palette follows.
void infoHeader(Bytes& out, int width, int height, int bits, uint32_t imageSize, uint32_t colours)
{
    out.u32(40);
    out.u32(width);
    out.u32(height);
    out.u16(1);
    out.u16(bits);
    out.u32(0);
    out.u32(imageSize);
    out.u32(2835); // 72 dots per inch
    out.u32(2835);
    out.u32(colours);
    out.u32(0);
}

// Entries are blue, green, red and a zero byte, so the table takes 16 * 4 = 64 bytes; bmp4 counts
// on that in its pixel offset.
void palette(Bytes& out)
{
    for (const Rgb& c : kPalette) {
        out.u8(c.b);
        out.u8(c.g);
        out.u8(c.r);
        out.u8(0);
    }
}

// Rows bottom-up, each padded to 4 bytes.
void pixels24(Bytes& out, const std::vector<Rgb>& image, int width, int height)
{
    // A 75-pixel row is 225 bytes, 225 % 4 is 1, so 3 bytes are added to make 228. The outer % 4
    // turns 4 into 0 for rows already aligned.
    const int padding = (4 - (width * 3) % 4) % 4;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgb& c = image[y * width + x];
            out.u8(c.b);
            out.u8(c.g);
            out.u8(c.r);
        }
        for (int i = 0; i < padding; ++i)
            out.u8(0);
    }
}

// Packs two pixels to a byte with the left one in the high half: Fuchsia (13) then Red (9) gives
// 0xD9. Values must stay below 16, or an odd pixel would spill into its left neighbour.
void pixels4(Bytes& out, const std::vector<uint8_t>& image, int width, int height)
{
    // Every started group of 8 pixels takes 4 bytes, so the row is padded already: 32 pixels give
    // 16 bytes, 10 pixels give 8.
    const int rowBytes = ((width + 7) / 8) * 4;
    for (int y = height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(rowBytes, 0);
        for (int x = 0; x < width; ++x)
            row[x / 2] |= (x % 2 == 0) ? image[y * width + x] << 4 : image[y * width + x];
        out.data.insert(out.data.end(), row.begin(), row.end());
    }
}

// Puts the 14-byte file header before the two parts. pixelOffset counts from the start of the
// file, so it must include any palette at the front of rest.
Bytes bitmapFile(const Bytes& info, const Bytes& rest, uint32_t pixelOffset)
{
    Bytes out;
    out.u8('B');
    out.u8('M');
    out.u32(14 + info.data.size() + rest.data.size());
    out.u32(0);
    out.u32(pixelOffset);
    out.data.insert(out.data.end(), info.data.begin(), info.data.end());
    out.data.insert(out.data.end(), rest.data.begin(), rest.data.end());
    return out;
}

Bytes bmp24(const std::vector<Rgb>& image, int width, int height)
{
    Bytes pixels;
    pixels24(pixels, image, width, height);
    Bytes info;
    infoHeader(info, width, height, 24, pixels.data.size(), 0);
    return bitmapFile(info, pixels, 14 + 40);
}

Bytes bmp4(const std::vector<uint8_t>& image, int width, int height)
{
    Bytes rest;
    palette(rest);
    Bytes pixels;
    pixels4(pixels, image, width, height);
    Bytes info;
    infoHeader(info, width, height, 4, pixels.data.size(), 16);
    rest.data.insert(rest.data.end(), pixels.data.begin(), pixels.data.end());
    return bitmapFile(info, rest, 14 + 40 + 64);
}

// Builds a one-image icon: directory, info header, palette, colour rows, then a one-bit mask. For
// size 32 the body is 40 + 64 + 512 + 128 = 744 bytes.
Bytes ico4(const std::vector<uint8_t>& image, int size)
{
    Bytes body;
    Bytes pixels;
    pixels4(pixels, image, size, size);
    // Mask rows are one bit a pixel, padded to 4 bytes: size 32 gives 4 * 32 = 128 bytes.
    const uint32_t maskBytes = ((size + 31) / 32) * 4 * size;
    // The icon format wants the height doubled here, because the colour rows and the mask count as
    // one stacked image.
    infoHeader(body, size, size * 2, 4, pixels.data.size() + maskBytes, 16);
    palette(body);
    body.data.insert(body.data.end(), pixels.data.begin(), pixels.data.end());
    body.data.insert(body.data.end(), maskBytes, 0); // opaque: the mask hides nothing

    Bytes out;
    out.u16(0);
    out.u16(1); // an icon
    out.u16(1); // one image
    out.u8(size);
    out.u8(size);
    out.u8(16);
    out.u8(0);
    out.u16(1);
    out.u16(4);
    out.u32(body.data.size());
    // The image starts after the 6-byte directory header and its single 16-byte entry.
    out.u32(6 + 16);
    out.data.insert(out.data.end(), body.data.begin(), body.data.end());
    return out;
}

// Limits before rounding, so the cast stays in range; a bright planet pixel can reach about 280 in
// red and becomes 255.
uint8_t clampByte(double v)
{
    return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

// A fixed, repeatable grain in [0, 1).
double grain(int x, int y)
{
    // Unsigned arithmetic wraps by definition, which keeps the result the same on every run.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65536.0;
}

// A grey-brown rock lying from lower left to upper right, lit from the upper left.
std::vector<Rgb> asteroid()
{
    constexpr int n = 75;
    std::vector<Rgb> image(n * n, kWindowColour);
    const double c = 37.0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double dx = x - c, dy = y - c;
            const double u = (dx - dy) / std::sqrt(2.0); // along the diagonal
            const double v = (dx + dy) / std::sqrt(2.0); // across it
            const double angle = std::atan2(v, u);
            // The angle is multiplied by whole numbers only, so the outline closes without a step
            // where atan2 jumps from pi to -pi. The factor stays between 0.8 and 1.2.
            const double bumps = 1.0 + 0.10 * std::sin(3 * angle + 0.7) + 0.06 * std::sin(7 * angle + 2.1) +
                                 0.04 * std::sin(11 * angle);
            const double a = 33.0 * bumps, b = 17.0 * bumps;
            const double d = (u * u) / (a * a) + (v * v) / (b * b);
            // Outside the outline; leaving here also keeps the square root below from a negative
            // argument.
            if (d > 1.0)
                continue;
            const double nz = std::sqrt(1.0 - d);
            const double nx = u / a, ny = v / b;
            // Light from the upper left, in the rock's own axes.
            const double lu = 0.0, lv = -0.7071, lz = 0.7071;
            double light = 0.35 + 0.75 * std::fmax(0.0, nx * lu + ny * lv + nz * lz);
            const double pit1 = std::hypot(u - 10, v + 3), pit2 = std::hypot(u + 14, v - 4),
                         pit3 = std::hypot(u - 22, v - 5);
            // One test for all three pits, so a pixel is darkened once at most.
            if (pit1 < 5 || pit2 < 4 || pit3 < 3)
                light *= 0.7;
            light *= 0.85 + 0.3 * grain(x, y);
            image[y * n + x] = {clampByte(128 * light), clampByte(110 * light), clampByte(92 * light)};
        }
    return image;
}

// A cratered orange sphere lit from the upper left.
std::vector<Rgb> planet()
{
    constexpr int n = 75;
    std::vector<Rgb> image(n * n, kWindowColour);
    const double c = 37.0, r = 34.0;
    // Centre and radius are in picture pixels, not relative to the planet's centre.
    struct Crater {
        double x, y, r;
    };
    const Crater craters[] = {{24, 26, 6}, {46, 20, 4}, {50, 44, 7}, {30, 52, 5}, {18, 40, 3}, {40, 34, 3}};
    const double lx = -0.5, ly = -0.55, lz = 0.67;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double nx = (x - c) / r, ny = (y - c) / r;
            const double d = nx * nx + ny * ny;
            if (d > 1.0)
                continue;
            const double nz = std::sqrt(1.0 - d);
            double light = 0.2 + 0.9 * std::fmax(0.0, nx * lx + ny * ly + nz * lz);
            for (const Crater& k : craters) {
                // Distance in crater radii: for the first crater, pixel (28, 26) gives 4 / 6 =
                // 0.67, the floor, and (29, 26) gives 0.83, the rim's lit side.
                const double e = std::hypot(x - k.x, y - k.y) / k.r;
                if (e < 0.75)
                    light *= 0.72; // floor in shadow
                else if (e < 1.0)
                    light *= (x - k.x) + (y - k.y) > 0 ? 1.15 : 0.8; // rim: lit on the far side
            }
            light *= 0.94 + 0.12 * grain(x, y);
            image[y * n + x] = {clampByte(240 * light), clampByte(130 * light), clampByte(35 * light)};
        }
    return image;
}

// Two 16 by 16 images side by side: a green lamp in a dark ring, and the ring in greys with
// an empty centre, on olive, which the button draws as transparent.
std::vector<uint8_t> startGlyph()
{
    constexpr int w = 32, h = 16;
    std::vector<uint8_t> image(w * h, Olive);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 16; ++x) {
            // The centre lies between pixels 7 and 8, which keeps the ring symmetrical in 16
            // pixels.
            const double d = std::hypot(x - 7.5, y - 7.5);
            uint8_t on = Olive, off = Olive;
            if (d <= 7.0 && d > 5.5) {
                // x + y < 15 is the half above the diagonal, giving the ring a lighter upper left.
                on = (x + y < 15) ? Grey : Black;
                off = (x + y < 15) ? White : Grey;
            } else if (d <= 5.5) {
                on = std::hypot(x - 5.5, y - 5.5) < 1.6 ? White : (x + y > 17 ? Green : Lime);
            }
            image[y * w + x] = on;
            image[y * w + 16 + x] = off;
        }
    return image;
}

// A globe with olive-green continents on blue oceans, on grey and white, in a red frame.
std::vector<uint8_t> icon()
{
    constexpr int n = 32;
    std::vector<uint8_t> image(n * n, Silver);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            uint8_t& p = image[y * n + x];
            if (x < 2 || y < 2 || x > n - 3 || y > n - 3) {
                p = Red;
                continue;
            }
            if ((x + y) % 8 < 2)
                p = White;
            const double dx = x - 15.5, dy = y - 15.5;
            const double d = std::hypot(dx, dy);
            if (d > 12.0)
                continue;
            // Divides dx by the globe's half-width on this row, so the continents narrow towards
            // the edge. The distance check above keeps the root real, and the limits hold asin's
            // argument within -1 to 1 despite rounding.
            const double lon =
                std::asin(std::fmax(-1.0, std::fmin(1.0, dx / std::sqrt(144.0 - dy * dy + 1e-9))));
            const double lat = std::asin(dy / 12.0);
            const double land = std::sin(3 * lon + 1.0) * std::cos(2 * lat) + 0.6 * std::sin(5 * lat + lon);
            p = land > 0.25 ? Olive : (dx + dy < -6 ? Blue : Navy);
            // Comes last so that the rim is Navy over land and sea alike.
            if (std::fabs(d - 12.0) < 0.6)
                p = Navy;
        }
    return image;
}

bool write(const std::string& path, const Bytes& bytes)
{
    // Binary mode keeps bytes of value 10 from being expanded to line endings on Windows. A folder
    // that does not exist leaves the stream failed, and the result is false.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data.data()),
              static_cast<std::streamsize>(bytes.data.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: makepictures <folder>\n";
        return 2;
    }
    const std::string dir = argv[1];
    // The sizes must match those fixed inside the drawing functions. The chain stops at the first
    // failure: later pictures are not written, earlier ones stay.
    const bool ok = write(dir + "/asteroid.bmp", bmp24(asteroid(), 75, 75)) &&
                    write(dir + "/planet.bmp", bmp24(planet(), 75, 75)) &&
                    write(dir + "/start.bmp", bmp4(startGlyph(), 32, 16)) &&
                    write(dir + "/krellum.ico", ico4(icon(), 32));
    if (!ok)
        std::cerr << "makepictures: cannot write into " << dir << "\n";
    return ok ? 0 : 1;
}
