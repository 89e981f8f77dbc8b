#pragma once
// Accessibility switched on as a screen reader's bridge switches it on, on
// any platform (the offscreen one included), for the window's tests and
// benchmark.

namespace tavrel::test {

// Whether the platform's accessibility is on: while it is, the widgets send
// their accessibility updates. Answers false when the platform has none.
bool setAccessibilityActive(bool active);

}  // namespace tavrel::test
