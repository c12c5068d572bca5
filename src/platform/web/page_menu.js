// The page's small menu beside the picture: fullscreen, mute, the version, the keys, and a way
// to delete the stored files (after a question); and the storage's line, above the keys.
(() => {
  const menu = document.getElementById('menu');
  if (!menu) return;
  const k = Module.korvanex;
  const make = (tag, properties, ...children) => {
    const element = Object.assign(document.createElement(tag), properties);
    element.append(...children);
    return element;
  };
  // A click on the menu leaves the keyboard to the game: a key of the game never works a button.
  const button = (id, text, onClick) => make('button', {
    id,
    type: 'button',
    textContent: text,
    onclick: event => {
      event.currentTarget.blur();
      onClick();
    },
  });

  const game = document.getElementById('game');
  const fullscreen = button('menu-fullscreen', 'Fullscreen', () => {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else game.requestFullscreen().catch(() => {});
  });
  fullscreen.disabled = !document.fullscreenEnabled;

  // The mute holds for the next visits too.
  const mutedKey = 'korvanex-muted';
  const remembered = () => {
    try {
      return localStorage.getItem(mutedKey) === '1';
    } catch (ignored) {
      return false;
    }
  };
  const mute = button('menu-mute', '', () => setMuted(!k.sound.muted()));
  const setMuted = on => {
    k.sound.mute(on);
    mute.textContent = on ? 'Unmute' : 'Mute';
    mute.setAttribute('aria-pressed', on ? 'true' : 'false');
    try {
      if (on) localStorage.setItem(mutedKey, '1');
      else localStorage.removeItem(mutedKey);
    } catch (ignored) {}
  };
  setMuted(remembered());

  const keys = make('a', {id: 'menu-keys', href: '#keys', textContent: 'Keys'});

  // Deleting the stored files asks first; then the page starts again without them.
  const question = make('span', {id: 'menu-question', hidden: true},
                        'Delete the stored speed, settings and saved game? ');
  const reset = button('menu-reset', 'Reset stored files', () => {
    reset.hidden = true;
    question.hidden = false;
  });
  const keep = button('menu-keep', 'Keep them', () => {
    question.hidden = true;
    reset.hidden = false;
  });
  const remove = button('menu-delete', 'Delete them', () => {
    remove.disabled = keep.disabled = true;
    k.storage.reset().then(() => location.reload(), error => {
      question.hidden = true;
      reset.hidden = false;
      remove.disabled = keep.disabled = false;
      k.storage.say(error.message);
    });
  });
  question.append(remove, ' ', keep);

  const note = make('span', {id: 'storage-note', hidden: !k.storageNote,
                             textContent: k.storageNote});
  note.setAttribute('role', 'status');
  const version = make('span', {id: 'menu-version',
                                textContent: 'KORVANEX ' + (Module.korvanexVersion || '')});
  menu.append(fullscreen, mute, keys, reset, question, version);
  menu.before(note);

  document.addEventListener('fullscreenchange', () => {
    fullscreen.textContent = document.fullscreenElement ? 'Leave fullscreen' : 'Fullscreen';
  });
})();
