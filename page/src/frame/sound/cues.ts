// Short synthesised cues (Web Audio); every failure is silent.

type Waveform = OscillatorType;

let context: AudioContext | undefined;
let rest: ReturnType<typeof setTimeout> | undefined;

/** How long the audio output stays open after a cue; suspended, it costs nothing while idle. */
const openAfterCueMs = 3000;

function created(): AudioContext {
  context ??= new AudioContext();
  return context;
}

function audio(): AudioContext {
  const ctx = created();
  if (ctx.state === "suspended") ctx.resume().catch(() => undefined);
  clearTimeout(rest);
  rest = setTimeout(() => ctx.suspend().catch(() => undefined), openAfterCueMs);
  return ctx;
}

/**
 * Sets the audio up once the page is idle after its first paint: creating it takes the engine a
 * few hundred milliseconds, which the user's first click with a cue would otherwise wait for. It
 * stays suspended until a cue plays.
 */
export function prepareAudio(): void {
  const whenIdle = globalThis.requestIdleCallback ?? ((run: () => void) => setTimeout(run, 500));
  requestAnimationFrame(() =>
    whenIdle(() => {
      try {
        if (!context) created().suspend().catch(() => undefined);
      } catch {
        // No audio: every cue is silent.
      }
    }),
  );
}

/** One tone: full level at once, then an exponential decay over `duration` seconds. */
export function playTone(frequency: number, duration: number, type: Waveform = "sine", gain = 0.15): void {
  try {
    const ctx = audio();
    const now = ctx.currentTime;
    const oscillator = ctx.createOscillator();
    oscillator.type = type;
    oscillator.frequency.setValueAtTime(frequency, now);
    const envelope = ctx.createGain();
    envelope.gain.setValueAtTime(gain, now);
    envelope.gain.exponentialRampToValueAtTime(0.001, now + duration);
    oscillator.connect(envelope);
    envelope.connect(ctx.destination);
    oscillator.start(now);
    oscillator.stop(now + duration);
  } catch {
    // No audio: the cue is silent.
  }
}

/** Plays each (frequency, delay in seconds) after its delay on a page timer; returns at once. */
export function playToneSequence(tones: readonly (readonly [number, number])[], duration: number, type: Waveform = "sine"): void {
  for (const [frequency, delay] of tones) setTimeout(() => playTone(frequency, duration, type), delay * 1000);
}

interface Cue {
  tones: readonly (readonly [number, number])[];
  duration: number;
  type: Waveform;
  gain: number;
}

/** The eight cues: tones as (frequency Hz, delay s), shared duration, waveform and peak gain. */
export const cues = {
  successChime: { tones: [[523, 0], [659, 0.08], [784, 0.16]], duration: 0.3, type: "sine", gain: 0.15 },
  click: { tones: [[800, 0]], duration: 0.08, type: "square", gain: 0.08 },
  timerStart: { tones: [[440, 0], [660, 0.1]], duration: 0.15, type: "sine", gain: 0.15 },
  timerPause: { tones: [[660, 0], [440, 0.1]], duration: 0.15, type: "sine", gain: 0.15 },
  complete: { tones: [[523, 0], [659, 0.1], [784, 0.2], [1047, 0.3]], duration: 0.4, type: "sine", gain: 0.15 },
  error: { tones: [[200, 0]], duration: 0.2, type: "sawtooth", gain: 0.1 },
  delete: { tones: [[440, 0], [415, 0.05], [392, 0.1], [349, 0.15]], duration: 0.15, type: "triangle", gain: 0.15 },
  reminder: { tones: [[880, 0], [1100, 0.15]], duration: 0.2, type: "sine", gain: 0.15 },
} as const satisfies Record<string, Cue>;

/** Single tones play at once with their own gain; several go through the sequence (default gain). */
function play(cue: Cue): void {
  if (cue.tones.length === 1) playTone(cue.tones[0]![0], cue.duration, cue.type, cue.gain);
  else playToneSequence(cue.tones, cue.duration, cue.type);
}

export const playSuccessChime = () => play(cues.successChime);
export const playClick = () => play(cues.click);
export const playTimerStart = () => play(cues.timerStart);
export const playTimerPause = () => play(cues.timerPause);
export const playComplete = () => play(cues.complete);
export const playError = () => play(cues.error);
export const playDelete = () => play(cues.delete);
export const playReminder = () => play(cues.reminder);
