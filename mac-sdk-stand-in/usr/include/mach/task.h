// A task's threads, as far as GoogleTest uses them. Declarations only, for
// compiling on Linux; see ../../../README.md.
#ifndef TESVAR_MAC_SDK_MACH_TASK_H_
#define TESVAR_MAC_SDK_MACH_TASK_H_

#include <mach/mach_init.h>

#ifdef __cplusplus
extern "C" {
#endif

kern_return_t task_threads(task_t target_task, thread_act_array_t* act_list,
                           mach_msg_type_number_t* act_list_count);

#ifdef __cplusplus
}
#endif

#endif  // TESVAR_MAC_SDK_MACH_TASK_H_
