// The rule that keeps coloured text readable in dark themes and leaves
// light themes exactly as they were.
#include <gtest/gtest.h>
#include <wx/gdicmn.h>

#include "harness/case_name.h"
#include "ui/readable_colour.h"
#include "ui/window_vocabulary.h"

namespace {

TEST(ReadableColourTest, ContrastIsWcags) {
  EXPECT_DOUBLE_EQ(ContrastRatio(*wxBLACK, *wxWHITE), 21.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(*wxWHITE, *wxWHITE), 1.0);
  // The log's green on a dark window's background before the shades, and
  // its red on white.
  EXPECT_NEAR(ContrastRatio(SuccessColour(), wxColour(0x2d, 0x2d, 0x2d)), 2.7, 0.05);
  EXPECT_NEAR(ContrastRatio(ErrorColour(), *wxWHITE), 3.6, 0.05);
}

struct ShadeCase {
  const char* name;
  wxColour colour;
  wxColour background;
  double needed;
};

class ShadeTest : public ::testing::TestWithParam<ShadeCase> {};

// On a dark background the shade reaches the contrast needed, keeps the
// colour's hue (its strongest channel stays strongest) and goes no further
// than it must.
TEST_P(ShadeTest, DarkBackgroundsGetTheLeastShadeThatReads) {
  const ShadeCase& c = GetParam();
  ASSERT_TRUE(IsDarkBackground(c.background));
  const wxColour shade = ReadableOn(c.colour, c.background, c.needed);
  EXPECT_GE(ContrastRatio(shade, c.background), c.needed);
  EXPECT_GE(shade.Red(), c.colour.Red());
  EXPECT_GE(shade.Green(), c.colour.Green());
  EXPECT_GE(shade.Blue(), c.colour.Blue());
  const auto strongest = [](const wxColour& x) {
    return x.Green() >= x.Red() && x.Green() >= x.Blue() ? 'g' : x.Red() >= x.Blue() ? 'r' : 'b';
  };
  EXPECT_EQ(strongest(shade), strongest(c.colour));
  if (shade != c.colour) {
    const wxColour lessLight(shade.Red() - (shade.Red() > c.colour.Red()), shade.Green() - (shade.Green() > c.colour.Green()),
                             shade.Blue() - (shade.Blue() > c.colour.Blue()));
    EXPECT_LT(ContrastRatio(lessLight, c.background), c.needed) << "lighter than needed";
  }
}

const ShadeCase kShades[] = {
    {"LogGreenOnAdwaitaDark", SuccessColour(), wxColour(0x2d, 0x2d, 0x2d), kTextContrast},
    {"LogRedOnAdwaitaDark", ErrorColour(), wxColour(0x2d, 0x2d, 0x2d), kTextContrast},
    {"VisitedPurpleOnAdwaitaDark", wxColour(0x55, 0x1a, 0x8b), wxColour(0x35, 0x35, 0x35), kTextContrast},
    {"HoverRedOnBlack", *wxRED, *wxBLACK, kTextContrast},
    {"AlreadyReadable", wxColour(0x87, 0xce, 0xfa), wxColour(0x2d, 0x2d, 0x2d), kTextContrast},
    {"CircleRedOnAdwaitaDark", *wxRED, wxColour(0x35, 0x35, 0x35), kGraphicContrast},
};

INSTANTIATE_TEST_SUITE_P(Colours, ShadeTest, ::testing::ValuesIn(kShades), CaseName());

// Light themes keep the colours as they are, even the red that reads 3.6:1
// on white.
TEST(ReadableColourTest, LightBackgroundsKeepEveryColour) {
  for (const wxColour& background : {*wxWHITE, wxColour(0xf6, 0xf5, 0xf4), wxColour(0x90, 0x90, 0x90)}) {
    EXPECT_FALSE(IsDarkBackground(background));
    EXPECT_EQ(ReadableOn(ErrorColour(), background, kTextContrast), ErrorColour());
    EXPECT_EQ(ReadableOn(*wxYELLOW, background, kGraphicContrast), *wxYELLOW);
  }
}

}  // namespace
