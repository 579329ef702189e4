// The show's drawing surface and the part of it the point cloud may cover.
#pragma once

// The main image and the background: 640 x 480, 8 bits a pixel, rows back to back.
constexpr int ScreenWidth = 640, ScreenHeight = 480;
// Where a projected point (0, 0) lands.
constexpr int ScreenCentreX = ScreenWidth / 2, ScreenCentreY = ScreenHeight / 2;
// A projected point is drawn when -ClipX < sx < ClipX and -ClipY < sy < ClipY.
constexpr int ClipX = 315, ClipY = 235;

// The pixel of a drawn point (sx, sy), counted from the surface's first byte.
constexpr int ScreenOffset(int sx, int sy) {
  return (sy + ScreenCentreY) * ScreenWidth + (sx + ScreenCentreX);
}
