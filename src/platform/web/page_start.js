// The first of the page's scripts, a file of its own so that it runs when the game's own do not
// come: it says in a sentence why the game cannot start (the browser has no WebAssembly, or
// korvanex.js did not arrive) where the page says it is loading, and it keeps the page's files
// for playing offline (service_worker.js).
(() => {
  const say = text => {
    const show = () => {
      const loading = document.getElementById('loading');
      if (!loading || loading.classList.contains('failed')) return;
      loading.textContent = text;
      loading.classList.add('failed');
      loading.hidden = false;
    };
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', show);
    else show();
  };

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function')
    say('This browser cannot run KORVANEX, as it has no WebAssembly; a newer browser can.');

  // A script that fails to load tells only the window, as it captures the error on its way.
  window.addEventListener('error', event => {
    const script = event.target;
    if (!(script instanceof HTMLScriptElement) || !/(^|\/)korvanex\.js$/.test(script.src)) return;
    say('The game could not be loaded: a part of it (korvanex.js) did not arrive; ' +
        'reloading the page may help.');
  }, true);

  // Once a visit has kept the files, the game starts without a network.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('service_worker.js').catch(
          error => console.warn('korvanex: the page cannot be kept for offline play: ' + error));
    });
  }
})();
