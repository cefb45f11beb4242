// A double narrowed to float and widened again is the float's value, whatever
// the optimiser makes of the code around it. The meters square each frame's
// float meter value in double; GCC 12's basic-block vectoriser, once it pairs two
// such round trips (the input and the output meter of a frame, or two squares
// side by side), squares the doubles themselves, so the meters' sums would
// depend on how a build happens to pair the code. The build turns that
// vectoriser off; these are the shapes it got wrong, compiled with the
// project's flags.
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// The float nearest x, as a double: through memory the optimiser cannot see into.
double narrowed(double x)
{
    volatile float f = static_cast<float>(x);
    return static_cast<double>(f);
}

// The shape of the core's meter sums: one frame's two meter values (each the
// mean of two channels, narrowed to float) squared into two sums.
struct Sums {
    double in = 0.0;
    double out = 0.0;
    void add(float a, float b)
    {
        in += static_cast<double>(a) * a;
        out += static_cast<double>(b) * b;
    }
};

[[gnu::noinline]] Sums meterSums(const double* x, const double* y, std::size_t frames)
{
    Sums sums;
    for (std::size_t i = 0; i < frames; ++i)
        sums.add(static_cast<float>(0.5 * (x[2 * i] + x[2 * i + 1])),
                 static_cast<float>(0.5 * (y[2 * i] + y[2 * i + 1])));
    return sums;
}

// Two values narrowed and squared side by side.
[[gnu::noinline]] void squares(const double* x, double* out)
{
    const float a = static_cast<float>(x[0]);
    const float b = static_cast<float>(x[1]);
    out[0] = static_cast<double>(a) * a;
    out[1] = static_cast<double>(b) * b;
}

} // namespace

TEST(FloatNarrowing, KeptWhenTwoRoundTripsArePaired)
{
    // Doubles that no float holds, so that each narrowing changes the value.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<double> x(64), y(64);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = unit(random);
        y[i] = 1.0e-3 * unit(random);
    }

    for (std::size_t i = 0; i + 1 < x.size(); i += 2) {
        double got[2];
        squares(&x[i], got);
        for (int k = 0; k < 2; ++k) {
            const double n = narrowed(x[i + k]);
            EXPECT_EQ(std::bit_cast<uint64_t>(got[k]), std::bit_cast<uint64_t>(n * n)) << x[i + k];
        }
    }

    const std::size_t frames = x.size() / 2;
    const Sums got = meterSums(x.data(), y.data(), frames);
    double in = 0.0;
    double out = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double a = narrowed(0.5 * (x[2 * i] + x[2 * i + 1]));
        const double b = narrowed(0.5 * (y[2 * i] + y[2 * i + 1]));
        in += a * a;
        out += b * b;
    }
    EXPECT_EQ(std::bit_cast<uint64_t>(got.in), std::bit_cast<uint64_t>(in));
    EXPECT_EQ(std::bit_cast<uint64_t>(got.out), std::bit_cast<uint64_t>(out));
}
