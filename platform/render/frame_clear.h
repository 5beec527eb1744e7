// frame_clear.h -- the clear at the start of a frame, held back until the picture is drawn on.
//
// Software GL keeps the picture's drawing in a queue and carries it out when the target changes
// or the frame is shown. A frame that begins with a clear, then renders the shadow map, would
// make it write the whole multisampled picture twice: once cleared before the switch, once drawn
// after. So the clear only records what it would do; a full-picture opaque rectangle just
// changes its colour; and whatever next draws into or reads the picture first carries it out.
#pragma once

// Records a clear of the picture (colour black, depth far) in `framebuffer`, `width` x `height`.
void RequestFrameClear(unsigned framebuffer, int width, int height);

// A clear of the colour to (r, g, b) over the rectangle from (x, y), GL rows from the bottom:
// when it covers the whole picture while a clear is pending, it becomes the pending clear's
// colour and true is returned; otherwise nothing changes.
bool TakeOverFrameClear(int x, int y, int width, int height, float r, float g, float b);

// Carries out a pending clear, then the held-back drawing; the framebuffer binding and the
// scissor and mask states are left as they were. Call before drawing into the picture or
// reading it back.
void FlushFrameClear();

// 2D drawing held back so that it can be drawn in one go (the lines of text of a frame):
// draw(owner) is called by the next FlushFrameClear, after the clear, or before the next
// RequestFrameClear. One owner at a time holds drawing back.
void HoldDrawing(void (*draw)(void* owner), void* owner);
void DropHeldDrawing(const void* owner);
bool IsDrawingHeld(const void* owner);

// How many frame clears have been requested: what a frame drew from is not in use any more
// once the count has moved on.
unsigned long FramesBegun();

// Forgets a pending clear and held drawing: their context is going away.
void DropFrameClear();
