// The one thing the web back end takes from emscripten's header, for its host tests.
#pragma once
#define EMSCRIPTEN_KEEPALIVE
