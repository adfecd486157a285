/*
 * Computes contrast from the relative luminance of sRGB colours and lightens colours that are too
 * faint on a dark background.
 */
#include "ui/readable_colour.h"

#include <cmath>

#include <wx/gdicmn.h>

namespace {

// Undoes the sRGB curve, which is a straight line near black.
double Linear(unsigned char channel) {
  const double value = channel / 255.0;
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double Luminance(const wxColour& colour) {
  return 0.2126 * Linear(colour.Red()) + 0.7152 * Linear(colour.Green()) + 0.0722 * Linear(colour.Blue());
}

// `channel` moved `step` 255ths of the way to white.
unsigned char Lightened(unsigned char channel, int step) {
  return static_cast<unsigned char>(channel + ((255 - channel) * step + 127) / 255);
}

}  // namespace

double ContrastRatio(const wxColour& first, const wxColour& second) {
  const double a = Luminance(first) + 0.05;
  const double b = Luminance(second) + 0.05;
  // Ranges from 1 for equal colours to 21 for black and white, in either order.
  return a > b ? a / b : b / a;
}

bool IsDarkBackground(const wxColour& background) {
  // Grey 64 is dark, while grey 128 already contrasts more with black.
  return ContrastRatio(background, *wxWHITE) > ContrastRatio(background, *wxBLACK);
}

wxColour ReadableOn(const wxColour& colour, const wxColour& background, double contrast) {
  if (!IsDarkBackground(background)) return colour;
  // Mixed with white, a colour keeps its hue and gains light.
  for (int step = 0; step <= 255; ++step) {
    const wxColour shade(Lightened(colour.Red(), step), Lightened(colour.Green(), step),
                         Lightened(colour.Blue(), step), colour.Alpha());
    // Step 0 is the colour itself, so one that is readable already comes back unchanged.
    if (ContrastRatio(shade, background) >= contrast) return shade;
  }
  return *wxWHITE;
}
