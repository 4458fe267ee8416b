// The 49 skills of the synthetic world: names and which have a use button.
#pragma once

namespace datagen {

constexpr int kSkillCount = 49;
extern const char* const kSkillNames[kSkillCount];
// Skills with a use button (flag bit 0 of the record).
bool SkillHasUseButton(int skill);

}  // namespace datagen
