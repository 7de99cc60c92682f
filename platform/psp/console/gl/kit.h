// How the console GL kit's back end and its GLUT reach each other; the game never includes it.
#pragma once

namespace kit {

// The console's screen, which the kit's one window covers.
constexpr int screen_width = 480;
constexpr int screen_height = 272;
// Every buffer line is 512 pixels long, as the display and the engine want.
constexpr int buffer_width = 512;

// Video memory as the processor and the display address it; the engine
// takes offsets into it. Two 32-bit colour buffers, then a 16-bit depth buffer.
constexpr unsigned int vram = 0x04000000;
constexpr unsigned int colour_buffer[2] = {0, buffer_width* screen_height * 4};
constexpr unsigned int depth_buffer = 2 * buffer_width * screen_height * 4;

// Ends the list of the frame being drawn, hands it to the engine and waits
// until it is drawn. Returns the index of the colour buffer the frame went
// to; the next frame goes to the other one.
int finishframe();

} // namespace kit
