// Text that Windows gives in UTF-16 (paths, monitor names, the texts of a
// file's version information) as report text. Pure code, no platform calls.
#ifndef TABREPORT_WIDETEXT_H
#define TABREPORT_WIDETEXT_H

#include <stdint.h>

// How a text is written in the report.
typedef enum TextStyle {
    TEXT_PLAIN,     // a path or name: printable ASCII as it is, `\` too
    TEXT_QUOTED     // for quotes, like the driver's texts: `"` and `\` escaped
} TextStyle;

// Writes the UTF-16 text (up to its NUL or `count` units) into `text` as
// printable ASCII: every other character as the `\xHH` bytes of its UTF-8
// form (a surrogate without its pair as the three bytes of its own), so that
// nothing is lost. A text that does not fit in `size` bytes (at least 4) is
// cut after whole characters and ends in "...". Always terminated.
void WideText(const uint16_t *units, uint32_t count, TextStyle style, char *text, uint32_t size);

#endif
