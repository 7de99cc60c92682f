// The frame: GL state, projection, the order of one frame, and the drawing.
#pragma once

void initgl(int width, int height);
void resize(int width, int height);
void render();
void drawscene();
