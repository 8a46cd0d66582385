#pragma once
// The operator's display: mirrors the video memory onto the operator's terminal
// (the controlling terminal, unless that is the caller's line: then headless).
// Before StartDisplay, console messages are ordinary lines on the terminal (or on
// standard error when there is none). No alternate screen; the terminal is put
// back on every end of the process.
namespace platform {

// Sets up line mode for console messages; called once at process start.
void InitDisplay();
// Takes over the terminal: raw keyboard, hidden terminal state remembered, the
// first full paint. Further calls do nothing.
void StartDisplay();
// Asked before StartDisplay: where the terminal's palette can be re-programmed,
// what the terminal shows stays in place, fading with the palette (its default
// colours too, where it tells them), and nothing is painted until
// CoverTerminalText. Elsewhere StartDisplay clears as always.
void KeepTerminalTextAtStart();
// Scrolls the terminal's own text into its history and paints the video memory.
void CoverTerminalText();
// Sends what changed since the last render (nothing when nothing changed).
void RenderDisplay();
// For a show that keeps its own time: while the terminal has not yet taken an
// earlier frame, a render sends nothing, and the next one it is ready for
// brings it up to date.
void DropFramesWhenBehind();
// The next frame is `ms` away and must not wait behind this one: where the
// terminal is slow, this one is left out unless it will have been taken by then.
void KeepNextFrameOnTime(int ms);
// Sends the present frame whole, waiting for a slow terminal as long as it reads.
void FlushDisplay();
// True when there is no operator's terminal to draw on.
bool DisplayHeadless();
// True once StartDisplay has run.
bool DisplayStarted();
// The terminal that is the caller's line must not be drawn on: names its device.
void ExcludeTerminalFromDisplay(int fd);

}  // namespace platform
