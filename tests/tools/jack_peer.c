/* A JACK client in a process of its own: another program on the test's server, which shares
   nothing with the test process's JACK library. SIGTERM ends it as a program quits, closing its
   client (a server drops the clients of a program that just died only after waiting out its
   client time-out for each); its server ending ends it too.

   jack_peer <server> <name> sink     two inputs, playback_1 and playback_2 (a cable, a headset)
   jack_peer <server> <name> listen   a sink that prints "heard" once sound comes, then each
                                      stretch of silence: "silent <start ms> <length ms>" (monotonic)
   jack_peer <server> <name> source   two outputs, capture_1 and capture_2, playing a tone
   jack_peer <server> <name> churn    registers a port and takes it away again, every 10 ms
   jack_peer <server> <name> hold     opens, and only holds its client

   Prints "ready" once its client is active. */

#include <jack/jack.h>

#include <math.h>
#include <signal.h>
#include <stdatomic.h>
#include <time.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static jack_port_t* outputs[2];
static jack_port_t* inputs[2];
static double phase;

/* Stretches of silence, from the real-time thread to the main loop. */
#define STRETCHES 256
static double stretchStart[STRETCHES], stretchLength[STRETCHES];
static atomic_int stretchesWritten;
static int heard, silentSince = -1;
static double silentStartMs;

static double nowMs (void)
{
    struct timespec t;
    clock_gettime (CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1.0e6;
}

static int listen (jack_nframes_t frames, void* arg)
{
    (void) arg;
    int silent = 1;
    for (int c = 0; c < 2; ++c)
    {
        const float* in = jack_port_get_buffer (inputs[c], frames);
        for (jack_nframes_t i = 0; i < frames && silent; ++i)
            silent = in[i] == 0.0f;
    }
    if (! silent)
    {
        if (heard && silentSince >= 0)
        {
            const int n = atomic_load (&stretchesWritten);
            stretchStart[n % STRETCHES] = silentStartMs;
            stretchLength[n % STRETCHES] = nowMs() - silentStartMs;
            atomic_store (&stretchesWritten, n + 1);
        }
        heard = 1;
        silentSince = -1;
    }
    else if (silentSince < 0)
    {
        silentSince = 1;
        silentStartMs = nowMs();
    }
    return 0;
}
static volatile sig_atomic_t ended;

static void endAsked (int signal)
{
    (void) signal;
    ended = 1;
}

static int play (jack_nframes_t frames, void* arg)
{
    (void) arg;
    float* buffers[2] = { jack_port_get_buffer (outputs[0], frames), jack_port_get_buffer (outputs[1], frames) };
    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        const float v = 0.3f * (float) sin (phase);
        phase += 2.0 * M_PI * 441.0 / 44100.0;
        buffers[0][i] = buffers[1][i] = v;
    }
    return 0;
}

static void serverWentAway (void* arg)
{
    (void) arg;
    _exit (0);
}

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        fprintf (stderr, "usage: jack_peer <server> <name> sink|source|churn|hold\n");
        return 2;
    }
    const char* mode = argv[3];
    struct sigaction action;
    memset (&action, 0, sizeof (action));
    action.sa_handler = endAsked;
    sigaction (SIGTERM, &action, NULL);
    jack_status_t status;
    jack_client_t* client = jack_client_open (argv[2], JackNoStartServer | JackServerName | JackUseExactName, &status, argv[1]);
    if (client == NULL)
    {
        fprintf (stderr, "no client: status 0x%x\n", (unsigned) status);
        return 1;
    }
    jack_on_shutdown (client, serverWentAway, NULL);

    if (strcmp (mode, "sink") == 0 || strcmp (mode, "listen") == 0)
    {
        inputs[0] = jack_port_register (client, "playback_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        inputs[1] = jack_port_register (client, "playback_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (strcmp (mode, "listen") == 0)
            jack_set_process_callback (client, listen, NULL);
    }
    else if (strcmp (mode, "source") == 0)
    {
        outputs[0] = jack_port_register (client, "capture_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        outputs[1] = jack_port_register (client, "capture_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (client, play, NULL);
    }
    if (jack_activate (client) != 0)
        return 1;
    printf ("ready\n");
    fflush (stdout);

    int printed = 0, toldHeard = 0;
    while (! ended)
    {
        if (heard && ! toldHeard)
        {
            toldHeard = 1;
            printf ("heard\n");
        }
        for (const int written = atomic_load (&stretchesWritten); printed < written; ++printed)
            printf ("silent %.1f %.1f\n", stretchStart[printed % STRETCHES], stretchLength[printed % STRETCHES]);
        fflush (stdout);
        if (strcmp (mode, "churn") == 0)
        {
            jack_port_t* port = jack_port_register (client, "flicker", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            if (port != NULL)
                jack_port_unregister (client, port);
        }
        usleep (10000);
    }
    jack_client_close (client);
    return 0;
}
