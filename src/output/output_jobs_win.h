// output_jobs_win.h: starting the output jobs on their own threads, with the real clipboard, message
// posting, message boxes and clock.
#pragma once

#include "output/output_jobs.h"

namespace velmora {

// Clipboard through clipboard_set_image, PostMessageW, show_message_box with MB_ICONERROR,
// now_for_file_name and the process environment.
const OutputEffects& system_output_effects();

// Each starts one short-lived thread that owns the job. It is detached: nobody waits for an output, the
// overlay learns the result from the slot and the posted message, the other jobs report by message box,
// and a job still running when the program exits ends with the process (its file is written to a
// temporary name first, so an interrupted save never damages an existing file). When no thread can be
// started the job runs on the calling thread, so its result is never lost.
void start_copy_job(CopyJob job);
void start_quick_save_job(QuickSaveJob job);
void start_save_as_job(SaveJob job);
void start_pin_save_job(SaveJob job);
void start_pin_copy_job(StraightRgbaImage image);
void start_longshot_output_job(LongshotOutputJob job);

}  // namespace velmora
