// The tile background: 21 tiles stamped per frame, then a fade of one step.
#pragma once

struct Surface;

void StampTiles();
// Copies height x width pixels, column by column; a count of 0 or less copies nothing.
void CopyTile(const Surface& source, Surface& target, int sourceColumn, int sourceRow,
              int targetColumn, int targetRow, int height, int width);
void FadeBackground();
