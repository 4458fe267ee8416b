// Writers still to come.
#include "DataSet.h"
namespace datagen {
void WriteLight(DataSet&) {}
void WriteFonts(DataSet&) {}
void WriteAudio(DataSet&) {}
}  // namespace datagen
