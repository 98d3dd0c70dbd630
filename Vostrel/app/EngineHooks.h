#ifndef VOSTREL_APP_ENGINEHOOKS_H
#define VOSTREL_APP_ENGINEHOOKS_H

namespace Vostrel {

// Connects the engine's lower services to the layers that call them through hooks: the
// screen stack's memory trims reach the texture and sound managers, and the archive
// installer's refreshes reach the sound manager. Lower layers never install these
// themselves. The game calls it once at construction; calling it again changes nothing.
void connectEngineHooks();

} // namespace Vostrel

#endif
