#pragma once
#include <cstddef>

// The window icons, PNG data generated at build time from icons/qvmaster.svg.
extern const unsigned char qv_icon16_png[];
extern const std::size_t qv_icon16_png_size;
extern const unsigned char qv_icon48_png[];
extern const std::size_t qv_icon48_png_size;
