// The process entry: start-up sequence, main loop and exit.
#pragma once

int ZnMain();
