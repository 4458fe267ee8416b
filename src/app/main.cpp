// The process entry of the client.
#include "app/WinMain.h"

int main() { return ZnMain(); }
