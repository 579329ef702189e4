// The tile background: 21 tiles stamped per frame, then a fade of one step.
#pragma once

struct Surface;

// 21 tiles from the sheet at random places of the background (three draws each), then the fade.
void StampTiles(const Surface& tileSheet, Surface& background);
// The 21 tiles alone.
void DrawTiles(const Surface& tileSheet, Surface& background);
// Copies height x width pixels, column by column; a count of 0 or less copies nothing.
void CopyTile(const Surface& source, Surface& target, int sourceColumn, int sourceRow,
              int targetColumn, int targetRow, int height, int width);
void FadeBackground(Surface& background);
// The fade, and the faded background copied into `copy` as CopyPixels does, in one pass.
void FadeAndCopyBackground(Surface& background, Surface& copy);
