#pragma once
#include <wx/colour.h>

// Colours that keep their meaning and stay readable in dark themes. On a
// light background every colour is shown as it is; on a dark one, a colour
// that does not stand out enough is lightened, its hue kept, just as far as
// its use needs.

// What text needs against its background, and what a graphic does (WCAG
// 2.1, 1.4.3 and 1.4.11).
inline constexpr double kTextContrast = 4.5;
inline constexpr double kGraphicContrast = 3.0;

// The contrast of two colours as WCAG measures it, from 1 to 21.
double ContrastRatio(const wxColour& first, const wxColour& second);
// Whether white reads better on the background than black does.
bool IsDarkBackground(const wxColour& background);
// The colour to show on `background` for a use that needs `contrast`.
wxColour ReadableOn(const wxColour& colour, const wxColour& background, double contrast);
